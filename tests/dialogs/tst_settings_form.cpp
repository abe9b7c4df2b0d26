// The settings window: the path it shows, a pick written at once, the Auto Refresh box stored
// at once, what Save and Cancel do (nothing but closing), a typed path never stored, and its
// modal results.
#include "dialogs/SettingsUnit.h"

#include "data/KorvelOps.h"
#include "data/identity/MyAppData.h"
#include "data/settings/Profile.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MyFileOpsFMX.h"
#include "tests/support/ModalDriver.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString kPicked = QStringLiteral("/srv/gages/picked.mdb");

QString stored_database() {
    return read_profile_string(QStringLiteral("Korvel"), QStringLiteral("CheckedDatabase"),
                               QStringLiteral("<none>"), settings_file_path());
}

} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QStringList pickerCalls_;
    QString nextPick_; // empty: the user cancels

    // Built and created as the start-up does it.
    // A plain file in the test's folder: a data folder below it cannot hold a settings file,
    // even for root. Empty when it cannot be made.
    QString plainFileInFolder() const {
        const QString path = folder_->filePath(QStringLiteral("plain"));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

    static std::unique_ptr<TSettingsForm> makeForm() {
        auto form = std::make_unique<TSettingsForm>();
        form->FormCreate();
        return form;
    }

    // Ends the modal show with a click on the named button.
    static int execClicking(TSettingsForm& form, const char* button) {
        ModalDriver driver;
        driver.onShown<TSettingsForm>([button](TSettingsForm* shown) {
            QTest::mouseClick(shown->findChild<QPushButton*>(QLatin1String(button)),
                              Qt::LeftButton);
        });
        return form.exec();
    }

private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        AppInfo.data_folder = folder_->path() + QLatin1Char('/');
        pickerCalls_.clear();
        nextPick_.clear();
        set_file_dialog_runner([this](QFileDialog& dialog, QString& picked) {
            pickerCalls_ << dialog.windowTitle();
            picked = nextPick_;
            return !nextPick_.isEmpty();
        });
    }

    void cleanup() {
        set_file_dialog_runner({});
        folder_.reset();
    }

    void showsConfiguredPath_data() {
        QTest::addColumn<QString>("stored"); // "<none>": no settings file
        QTest::addColumn<QString>("shownAfterFolder");
        QTest::addColumn<QString>("shownExact");
        QTest::newRow("no settings file") << "<none>"
                                          << "checkedout.mdb"
                                          << "";
        QTest::newRow("empty value") << ""
                                     << "checkedout.mdb"
                                     << "";
        QTest::newRow("bare name") << "log.mdb"
                                   << "log.mdb"
                                   << "";
        QTest::newRow("full path") << "/srv/log.mdb"
                                   << ""
                                   << "/srv/log.mdb";
    }

    void showsConfiguredPath() {
        QFETCH(QString, stored);
        QFETCH(QString, shownAfterFolder);
        QFETCH(QString, shownExact);
        if (stored != QLatin1String("<none>"))
            write_checked_database(stored);
        auto form = makeForm();
        const QString expected =
            shownExact.isEmpty() ? AppInfo.data_folder + shownAfterFolder : shownExact;
        QCOMPARE(form->CheckedDatabaseEdit->text(), expected);
        QVERIFY(form->GagesDatabaseEdit->text().isEmpty());
    }

    // Only the checked-out database row, the Auto Refresh box and the two buttons are shown.
    void shownControls() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Korvel Settings"));
        QCOMPARE(form->size(), QSize(640, 480));
        for (const char* name : {"Label2", "CheckedDatabaseEdit", "SpeedButton2", "RefreshCheckBox",
                                 "SaveButton", "Button2"}) {
            auto* shown = form->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(shown && shown->isVisible(), name);
        }
        for (const char* name :
             {"Label1", "GagesDatabaseEdit", "SpeedButton1", "Label3", "Label4", "UserMemo"}) {
            auto* hidden = form->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(hidden, name);
            QVERIFY2(!hidden->isVisible(), name);
        }
        QCOMPARE(form->SaveButton->text(), QStringLiteral("Save"));
        QCOMPARE(form->Button2->text(), QStringLiteral("Cancel"));
        QCOMPARE(form->RefreshCheckBox->text(), QStringLiteral("Auto Refresh"));
        QCOMPARE(form->RefreshCheckBox->geometry(), QRect(450, 252, 145, 19));
        form->hide();
    }

    // "AutoRefresh" is off without a stored value, shown as stored, and each click on the box
    // stores "1" or "0" at once; Cancel does not undo it.
    void autoRefreshStoredAtOnce_data() {
        QTest::addColumn<QString>("stored"); // "<none>": no settings file
        QTest::addColumn<bool>("shown");
        QTest::newRow("no settings file") << "<none>" << false;
        QTest::newRow("on") << "1" << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("anything else is off") << "yes" << false;
    }
    void autoRefreshStoredAtOnce() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        if (stored != QLatin1String("<none>"))
            write_profile_string(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"), stored,
                                 settings_file_path());
        auto form = makeForm();
        QCOMPARE(form->RefreshCheckBox->isChecked(), shown);
        QCOMPARE(read_auto_refresh(), shown);
        auto storedValue = [] {
            return read_profile_string(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"),
                                       QStringLiteral("<none>"), settings_file_path());
        };
        ModalDriver driver;
        QStringList seen;
        driver.onShown<TSettingsForm>([&](TSettingsForm* window) {
            QTest::mouseClick(window->RefreshCheckBox, Qt::LeftButton);
            seen << storedValue();
            QTest::mouseClick(window->RefreshCheckBox, Qt::LeftButton);
            seen << storedValue();
            QTest::mouseClick(window->RefreshCheckBox, Qt::LeftButton);
            QTest::mouseClick(window->Button2, Qt::LeftButton);
        });
        QCOMPARE(form->exec(), 2);
        const QString on = QStringLiteral("1"), off = QStringLiteral("0");
        QCOMPARE(seen, shown ? QStringList({off, on}) : QStringList({on, off}));
        QCOMPARE(storedValue(), shown ? off : on);
        QCOMPARE(read_auto_refresh(), !shown);
        QCOMPARE(stored_database(), QStringLiteral("<none>")); // nothing else written
    }

    // A box whose state cannot be stored goes back to what the file holds, and says why.
    void autoRefreshWriteErrorTurnsTheBoxBack() {
        const QString plainFile = plainFileInFolder();
        QVERIFY(!plainFile.isEmpty());
        auto form = makeForm();
        AppInfo.data_folder = plainFile + QLatin1Char('/');
        QStringList errors;
        const ErrorDialogs previous = set_error_dialogs({[&](const QString& m) { errors << m; },
                                                         [&](const QString& m) {
                                                             errors << m;
                                                         }});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(form->RefreshCheckBox, Qt::LeftButton);
        set_error_dialogs(previous);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors.first()));
        QVERIFY(!form->RefreshCheckBox->isChecked());
        form->hide();
    }

    // A pick is written at once, and Cancel does not undo it.
    void pickWrittenAtOnceCancelKeepsIt() {
        auto form = makeForm();
        nextPick_ = kPicked;
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        QCOMPARE(pickerCalls_, QStringList{QStringLiteral("Database")});
        QCOMPARE(form->CheckedDatabaseEdit->text(), kPicked);
        QCOMPARE(stored_database(), kPicked);

        QCOMPARE(execClicking(*form, "Button2"), 2);
        QCOMPARE(stored_database(), kPicked);
        QCOMPARE(read_database_settings(), kPicked);
    }

    void cancelledPickChangesNothing() {
        auto form = makeForm();
        const QString before = form->CheckedDatabaseEdit->text();
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        QCOMPARE(pickerCalls_.size(), 1);
        QCOMPARE(form->CheckedDatabaseEdit->text(), before);
        QVERIFY(!QFile::exists(settings_file_path()));
    }

    // A typed path is never stored, but stays in the edit for the next opening.
    void typedPathNotStored() {
        auto form = makeForm();
        form->CheckedDatabaseEdit->clear();
        QTest::keyClicks(form->CheckedDatabaseEdit, QStringLiteral("/typed/by/hand.mdb"));
        QCOMPARE(execClicking(*form, "SaveButton"), 1);
        QVERIFY(!QFile::exists(settings_file_path()));
        QCOMPARE(execClicking(*form, "Button2"), 2);
        QCOMPARE(form->CheckedDatabaseEdit->text(), QStringLiteral("/typed/by/hand.mdb"));
        QVERIFY(!QFile::exists(settings_file_path()));
    }

    // The hidden gages button fills its own edit, yet what is written is the checked-out
    // database edit's text, whatever the button.
    void gagesButtonWritesCheckedEdit() {
        auto form = makeForm();
        form->CheckedDatabaseEdit->setText(QStringLiteral("/typed.mdb"));
        nextPick_ = kPicked;
        form->SpeedButton1Click(form->SpeedButton1);
        QCOMPARE(form->GagesDatabaseEdit->text(), kPicked);
        QCOMPARE(form->CheckedDatabaseEdit->text(), QStringLiteral("/typed.mdb"));
        QCOMPARE(stored_database(), QStringLiteral("/typed.mdb"));
    }

    // A settings file that cannot be written: the error is shown, the edit keeps the pick
    // and the window stays open.
    void writeErrorShownWindowStays() {
        // A data folder below a plain file cannot hold a settings file, even for root.
        const QString plainFile = plainFileInFolder();
        QVERIFY(!plainFile.isEmpty());
        auto form = makeForm();
        AppInfo.data_folder = plainFile + QLatin1Char('/');

        QStringList errors;
        ErrorDialogs capture;
        capture.showError = [&](const QString& message) {
            errors << message;
        };
        capture.showApplicationError = capture.showError;
        const ErrorDialogs previous = set_error_dialogs(capture);

        nextPick_ = kPicked;
        ModalDriver driver;
        bool openAfterError = false;
        driver.onShown<TSettingsForm>([&](TSettingsForm* shown) {
            QTest::mouseClick(shown->SpeedButton2, Qt::LeftButton);
            openAfterError = shown->isVisible();
            QTest::mouseClick(shown->Button2, Qt::LeftButton);
        });
        const int result = form->exec();
        set_error_dialogs(previous);

        QVERIFY(driver.seen());
        QVERIFY(openAfterError);
        QCOMPARE(result, 2);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors.first()));
        QCOMPARE(form->CheckedDatabaseEdit->text(), kPicked);
    }

    void modalResults_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Save") << "SaveButton" << 1;
        QTest::newRow("Cancel") << "Button2" << 2;
        QTest::newRow("title bar close") << "close" << 2;
        QTest::newRow("Escape") << "escape" << 2;
    }

    void modalResults() {
        QFETCH(QString, how);
        QFETCH(int, result);
        auto form = makeForm();
        ModalDriver driver;
        driver.onShown<TSettingsForm>([how](TSettingsForm* shown) {
            if (how == QLatin1String("close"))
                shown->close();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                QTest::mouseClick(shown->findChild<QPushButton*>(how), Qt::LeftButton);
        });
        QCOMPARE(form->exec(), result);
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
        QVERIFY(!form->isVisible());
        QVERIFY(!QFile::exists(settings_file_path()));
    }

    void globalReference() {
        {
            auto form = makeForm();
            QCOMPARE(SettingsForm, form.get());
        }
        QCOMPARE(SettingsForm, static_cast<TSettingsForm*>(nullptr));
    }
};

QTEST_MAIN(TestSettingsForm)
#include "tst_settings_form.moc"
