// The save dialog: the file a typed name chooses, and Qt's own dialog taking a name with a
// double quote as typed (or refusing it under Windows rules) instead of as a list of names.
#include "dialogs/SaveFileDialog.h"

#include "tests/support/ModalDriver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// Checks which path a typed file name leads to, first through the free function that works it out
// from a folder, a name and a rule set, then through the dialog itself. Table rows feed the first
// two tests, and the last two also answer the message box that accept() brings up. The dialog
// tests share one temporary folder, replaced before each run, so a file made in one run can't
// raise an overwrite question in the next.
Q_DECLARE_METATYPE(FileNameRules)

class TestSaveFileDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString inDir(const QString& name) const { return dir->path() + u'/' + name; }

    // Qt's own dialog (the one that splits at quotes), shown in the test folder.
    std::unique_ptr<SaveFileDialog> openDialog(FileNameRules rules) {
        // The suggested name is only a start value, as the tests overwrite the edit's text. The
        // last argument is the extension that turns a"b into a"b.csv.
        auto dialog = std::make_unique<SaveFileDialog>(
            nullptr, QStringLiteral("Export"), inDir(QStringLiteral("suggested.csv")),
            QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
        // Must come before show(): a native dialog has no Qt line edit for nameEdit() to find.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileNameRules(rules);
        dialog->show();
        // Null tells the caller that the window never appeared, so each test checks the pointer
        // before using it.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

    static QLineEdit* nameEdit(QFileDialog* dialog) {
        // This is the object name Qt gives the edit inside its own dialog, so the lookup yields
        // null if Qt renames it.
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void typedSavePath_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<FileNameRules>("rules");
        QTest::addColumn<QString>("path"); // "@" stands for the folder
        QTest::addColumn<bool>("refused");
        const auto posix = FileNameRules::Posix;
        const auto windows = FileNameRules::Windows;
        QTest::newRow("quote inside") << "a\"b.csv" << posix << "@/a\"b.csv" << false;
        QTest::newRow("quote, no extension") << "a\"b" << posix << "@/a\"b.csv" << false;
        // No .csv is added here, since the text after the last dot, csv", already counts as an
        // extension.
        QTest::newRow("quoted list read as one name")
            << "\"x.csv\" \"y.csv\"" << posix << "@/\"x.csv\" \"y.csv\"" << false;
        // Lies outside the folder passed in, which shows that an absolute path is not joined to
        // it.
        const QString elsewhere = QDir::tempPath() + QStringLiteral("/q\"r.csv");
        QTest::newRow("absolute path") << elsewhere << posix << elsewhere << false;
        QTest::newRow("in a subfolder") << "sub/c\"d" << posix << "@/sub/c\"d.csv" << false;
        // Only the last part of the path is searched for a dot: the one in v1.2 doesn't stop
        // report from becoming report.csv.
        QTest::newRow("dot in a folder name only")
            << "v1.2/report" << posix << "@/v1.2/report.csv" << false;
        QTest::newRow("Windows: quote refused") << "a\"b.csv" << windows << "" << true;
        QTest::newRow("Windows: plain name") << "plain" << windows << "@/plain.csv" << false;
        QTest::newRow("Windows: backslash is a separator")
            << "sub\\plain.txt" << windows << "@/sub/plain.txt" << false;
    }
    void typedSavePath() {
        QFETCH(QString, typed);
        QFETCH(FileNameRules, rules);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        const QString folder = QDir::tempPath() + QStringLiteral("/out");
        // The leading :: is needed because this test method has the same name and would hide the
        // free function.
        const TypedSavePath chosen = ::typedSavePath(folder, typed, QStringLiteral("csv"), rules);
        // replace() changes the string in place, so it works on a copy. A refused row expects an
        // empty path, which has no @ to replace.
        QCOMPARE(chosen.path, QString(path).replace(u'@', folder));
        QCOMPARE(!chosen.refusal.isEmpty(), refused);
        if (refused)
            QVERIFY2(chosen.refusal.contains(typed), qPrintable(chosen.refusal));
    }

    // The name typed with a quote is the name chosen, in the folder shown.
    void quotedNameChosenAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("with extension") << "a\"b.csv"
                                        << "a\"b.csv";
        QTest::newRow("without") << "a\"b"
                                 << "a\"b.csv";
        QTest::newRow("quotes around") << "\"c.csv\""
                                       << "\"c.csv\"";
        QTest::newRow("no quote: the dialog's own reading") << "plain"
                                                            << "plain.csv";
    }
    void quotedNameChosenAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        auto dialog = openDialog(FileNameRules::Posix);
        QVERIFY(dialog);
        QLineEdit* edit = nameEdit(dialog.get());
        QVERIFY(edit);
        edit->setText(typed);
        // No file of that name exists in the fresh folder, so no overwrite question comes up to
        // block this call.
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->chosenPath(), inDir(chosen));
    }

    // A file of the typed name is replaced only after the user agreed.
    void existingQuotedNameAsksFirst() {
        const QString name = QStringLiteral("a\"b.csv");
        QFile existing(inDir(name));
        // Opening for writing also creates the empty file that the dialog must ask about.
        if (!existing.open(QIODevice::WriteOnly))
            QSKIP("this system's file names cannot hold a double quote");
        existing.close();
        auto dialog = openDialog(FileNameRules::Posix);
        QVERIFY(dialog);
        nameEdit(dialog.get())->setText(name);

        // No has to come first: it leaves the same dialog open for the second round, while Yes
        // closes it.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            ModalDriver driver;
            QString question;
            // Registered before accept(), which doesn't return until the question is answered.
            driver.onShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(answer)->click();
            });
            dialog->accept();
            QVERIFY(driver.seen());
            QVERIFY2(question.contains(name), qPrintable(question));
            const bool accepted = answer == QMessageBox::Yes;
            QCOMPARE(dialog->isVisible(), !accepted);
            // After No the path is still empty, so a declined name never shows up as chosen.
            QCOMPARE(dialog->chosenPath(), accepted ? inDir(name) : QString());
        }
    }

    // Where file names cannot hold a quote, the dialog says so and stays open.
    void quoteRefusedUnderWindowsRules() {
        auto dialog = openDialog(FileNameRules::Windows);
        QVERIFY(dialog);
        nameEdit(dialog.get())->setText(QStringLiteral("a\"b.csv"));
        ModalDriver driver;
        QString refusal;
        driver.onShown<QMessageBox>([&](QMessageBox* box) {
            refusal = box->text();
            box->accept();
        });
        dialog->accept();
        QVERIFY(driver.seen());
        QVERIFY2(refusal.contains(QStringLiteral("a\"b.csv")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("double quote")), qPrintable(refusal));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->chosenPath(), QString());
        // Read as a quoted list, a"b.csv would yield b.csv, the part after the quote, so no such
        // file may appear.
        QVERIFY(!QFile::exists(inDir(QStringLiteral("b.csv"))));
    }
};

QTEST_MAIN(TestSaveFileDialog)
#include "tst_save_file_dialog.moc"
