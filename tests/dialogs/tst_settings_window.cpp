// The settings window: the path it shows, a pick written at once, the Auto Refresh box stored
// at once, a typed path stored by Save once a file is there, Cancel only closing, every
// control reached by keyboard, and its modal results.
#include "dialogs/SettingsWindow.h"

#include "data/SettingsFile.h"
#include "data/identity/AppIdentity.h"
#include "data/settings/Profile.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/OpenFileDialog.h"
#include "tests/support/AccessibleControls.h"
#include "tests/support/ModalDriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString kPicked = QStringLiteral("/srv/gages/picked.mdb");

QString storedDatabase() {
    return readProfileString(QStringLiteral("Korvel"), QStringLiteral("CheckedDatabase"),
                             QStringLiteral("<none>"), settingsFilePath());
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

    static std::unique_ptr<SettingsWindow> makeWindow() {
        auto window = std::make_unique<SettingsWindow>();
        window->initialize();
        return window;
    }

    // Ends the modal show with a click on the named button.
    static int execClicking(SettingsWindow& window, const char* button) {
        ModalDriver driver;
        driver.onShown<SettingsWindow>([button](SettingsWindow* shown) {
            QTest::mouseClick(shown->findChild<QPushButton*>(QLatin1String(button)),
                              Qt::LeftButton);
        });
        return window.exec();
    }

private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        appIdentity.dataFolder = folder_->path() + QLatin1Char('/');
        pickerCalls_.clear();
        nextPick_.clear();
        setFileDialogRunner([this](QFileDialog& dialog, QString& picked) {
            pickerCalls_ << dialog.windowTitle();
            picked = nextPick_;
            return !nextPick_.isEmpty();
        });
    }

    void cleanup() {
        setFileDialogRunner({});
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
            writeLogDatabasePath(stored);
        auto window = makeWindow();
        const QString expected =
            shownExact.isEmpty() ? appIdentity.dataFolder + shownAfterFolder : shownExact;
        QCOMPARE(window->checkedDatabaseEdit->text(), expected);
        QVERIFY(window->gagesDatabaseEdit->text().isEmpty());
    }

    // Only the checked-out database row, the Auto Refresh box and the two buttons are shown.
    void shownControls() {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvel Settings"));
        QCOMPARE(window->size(), QSize(640, 480));
        for (const char* name :
             {"checkedDatabaseLabel", "checkedDatabaseEdit", "checkedDatabaseButton",
              "autoRefreshBox", "settingsFileLabel", "saveButton", "cancelButton"}) {
            auto* shown = window->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(shown && shown->isVisible(), name);
        }
        for (const char* name : {"gagesDatabaseLabel", "gagesDatabaseEdit", "gagesDatabaseButton",
                                 "userNamesLabel", "userNamesHint", "userNamesEdit"}) {
            auto* hidden = window->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(hidden, name);
            QVERIFY2(!hidden->isVisible(), name);
        }
        QCOMPARE(window->saveButton->text(), QStringLiteral("Save"));
        QCOMPARE(window->cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(window->autoRefreshBox->text(), QStringLiteral("Auto Refresh"));
        QCOMPARE(window->autoRefreshBox->geometry(), QRect(450, 252, 145, 19));
        // Without a settings folder of the user's own, the shared file keeps the settings.
        QCOMPARE(window->settingsFileLabel->toolTip(), settingsFilePath());
        QVERIFY(
            window->settingsFileLabel->text().startsWith(QStringLiteral("Settings are kept in")));
        window->hide();
    }

    // A screen reader finds every shown control named (each field by the label over it) and
    // described, and the whole path of the settings file, which the label may shorten.
    void screenReaderNames() {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(unnamedControls(window.get()), QStringList());
        const QStringList controls = accessibleControls(window.get());
        QCOMPARE(controls.size(), 5);
        for (const char* expected :
             {"EditableText checkedDatabaseEdit 'Checked Out Gage Database File:'",
              "Button checkedDatabaseButton 'Pick the log file'",
              "CheckBox autoRefreshBox 'Auto Refresh'", "Button saveButton 'Save'",
              "Button cancelButton 'Cancel'"})
            QVERIFY2(controls.contains(QLatin1String(expected)), qPrintable(controls.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(window->settingsFileLabel)
                     ->text(QAccessible::Name),
                 QStringLiteral("Settings are kept in ") + settingsFilePath());
        window->hide();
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
            writeProfileString(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"), stored,
                               settingsFilePath());
        auto window = makeWindow();
        QCOMPARE(window->autoRefreshBox->isChecked(), shown);
        QCOMPARE(readAutoRefresh(), shown);
        auto storedValue = [] {
            return readProfileString(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"),
                                     QStringLiteral("<none>"), settingsFilePath());
        };
        ModalDriver driver;
        QStringList seen;
        driver.onShown<SettingsWindow>([&](SettingsWindow* window) {
            QTest::mouseClick(window->autoRefreshBox, Qt::LeftButton);
            seen << storedValue();
            QTest::mouseClick(window->autoRefreshBox, Qt::LeftButton);
            seen << storedValue();
            QTest::mouseClick(window->autoRefreshBox, Qt::LeftButton);
            QTest::mouseClick(window->cancelButton, Qt::LeftButton);
        });
        QCOMPARE(window->exec(), 2);
        const QString on = QStringLiteral("1"), off = QStringLiteral("0");
        QCOMPARE(seen, shown ? QStringList({off, on}) : QStringList({on, off}));
        QCOMPARE(storedValue(), shown ? off : on);
        QCOMPARE(readAutoRefresh(), !shown);
        QCOMPARE(storedDatabase(), QStringLiteral("<none>")); // nothing else written
    }

    // A box whose state cannot be stored goes back to what the file holds, and says why.
    void autoRefreshWriteErrorTurnsTheBoxBack() {
        const QString plainFile = plainFileInFolder();
        QVERIFY(!plainFile.isEmpty());
        auto window = makeWindow();
        appIdentity.dataFolder = plainFile + QLatin1Char('/');
        QStringList errors;
        const ErrorDialogs previous = setErrorDialogs({[&](const QString& m) { errors << m; },
                                                       [&](const QString& m) {
                                                           errors << m;
                                                       }});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(window->autoRefreshBox, Qt::LeftButton);
        setErrorDialogs(previous);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors.first()));
        QVERIFY(!window->autoRefreshBox->isChecked());
        window->hide();
    }

    // A pick is written at once, and Cancel does not undo it.
    void pickWrittenAtOnceCancelKeepsIt() {
        auto window = makeWindow();
        nextPick_ = kPicked;
        QTest::mouseClick(window->checkedDatabaseButton, Qt::LeftButton);
        QCOMPARE(pickerCalls_, QStringList{QStringLiteral("Database")});
        QCOMPARE(window->checkedDatabaseEdit->text(), kPicked);
        QCOMPARE(storedDatabase(), kPicked);

        QCOMPARE(execClicking(*window, "cancelButton"), 2);
        QCOMPARE(storedDatabase(), kPicked);
        QCOMPARE(readLogDatabasePath(), kPicked);
    }

    void cancelledPickChangesNothing() {
        auto window = makeWindow();
        const QString before = window->checkedDatabaseEdit->text();
        QTest::mouseClick(window->checkedDatabaseButton, Qt::LeftButton);
        QCOMPARE(pickerCalls_.size(), 1);
        QCOMPARE(window->checkedDatabaseEdit->text(), before);
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    // Save stores a path typed or pasted into the edit once a file is there; a path where no
    // file is shows why and keeps the window open with the setting unchanged. A path that
    // names the configured file again stores nothing.
    void typedPathOnSave_data() {
        QTest::addColumn<QString>("typed");  // "@" stands for the data folder
        QTest::addColumn<QString>("stored"); // "<none>": nothing stored, the window stays open
        QTest::addColumn<QString>(
            "opened"); // the database the next start opens; "@": the data folder

        QTest::newRow("full path of a file") << "@logs/typed.mdb"
                                             << "@logs/typed.mdb"
                                             << "@logs/typed.mdb";
        QTest::newRow("pasted with quotes and blanks") << "  \"@logs/typed.mdb\" "
                                                       << "@logs/typed.mdb"
                                                       << "@logs/typed.mdb";
        QTest::newRow("bare name of a file in the data folder") << "beside.mdb"
                                                                << "beside.mdb"
                                                                << "@beside.mdb";
        QTest::newRow("no file there") << "@logs/missing.mdb"
                                       << "<none>"
                                       << "@checkedout.mdb";
        QTest::newRow("a folder, not a file") << "@logs"
                                              << "<none>"
                                              << "@checkedout.mdb";
    }

    void typedPathOnSave() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        const QString data = appIdentity.dataFolder;
        typed.replace(QLatin1Char('@'), data);
        stored.replace(QLatin1Char('@'), data);
        opened.replace(QLatin1Char('@'), data);
        QVERIFY(QDir(data).mkpath(QStringLiteral("logs")));
        for (const char* name : {"logs/typed.mdb", "beside.mdb"}) {
            QFile file(data + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const bool refused = stored == QLatin1String("<none>");

        auto window = makeWindow();
        QStringList messages;
        bool openAfterSave = false;
        // Every message shown is recorded and answered.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            messages << box->titleLabel->text() << box->bodyLabel->text();
            box->leftButton->click();
        });
        watcher.start(0);
        ModalDriver driver;
        driver.onShown<SettingsWindow>([&](SettingsWindow* shown) {
            shown->checkedDatabaseEdit->setText(typed);
            QTest::mouseClick(shown->saveButton, Qt::LeftButton);
            openAfterSave = shown->isVisible();
            if (openAfterSave)
                QTest::mouseClick(shown->cancelButton, Qt::LeftButton);
        });
        QCOMPARE(window->exec(), refused ? 2 : 1);
        watcher.stop();
        QCOMPARE(openAfterSave, refused);
        QCOMPARE(storedDatabase(), refused ? QStringLiteral("<none>") : stored);
        QCOMPARE(readLogDatabasePath(), opened);
        if (refused) {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages[0], QStringLiteral("Database file not found"));
            QVERIFY2(messages[1].contains(QDir::toNativeSeparators(typed)),
                     qPrintable(messages[1]));
            // What was typed stays for the next opening.
            QCOMPARE(window->checkedDatabaseEdit->text(), typed);
        } else {
            QCOMPARE(messages, QStringList());
            QCOMPARE(window->checkedDatabaseEdit->text(), stored);
        }
    }

    // Save with the configured path as it is, even one where no file is yet, writes nothing.
    void saveUnchangedStoresNothing() {
        auto window = makeWindow();
        QCOMPARE(execClicking(*window, "saveButton"), 1);
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    // Every shown control is reached by Tab, in the order of the window, and Space on the
    // folder button picks a file.
    void keyboardReachesEveryControl() {
        auto window = makeWindow();
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->checkedDatabaseEdit->setFocus();
        QStringList reached{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached,
                 QStringList({"checkedDatabaseEdit", "checkedDatabaseButton", "autoRefreshBox",
                              "saveButton", "cancelButton", "checkedDatabaseEdit"}));

        window->checkedDatabaseButton->setFocus();
        nextPick_ = kPicked;
        QTest::keyClick(window->checkedDatabaseButton, Qt::Key_Space);
        QCOMPARE(pickerCalls_.size(), 1);
        QCOMPARE(storedDatabase(), kPicked);
        window->hide();
    }

    // The hidden gages button fills its own edit, yet what is written is the checked-out
    // database edit's text, whatever the button.
    void gagesButtonWritesCheckedEdit() {
        auto window = makeWindow();
        window->checkedDatabaseEdit->setText(QStringLiteral("/typed.mdb"));
        nextPick_ = kPicked;
        window->pickDatabaseFile(window->gagesDatabaseButton);
        QCOMPARE(window->gagesDatabaseEdit->text(), kPicked);
        QCOMPARE(window->checkedDatabaseEdit->text(), QStringLiteral("/typed.mdb"));
        QCOMPARE(storedDatabase(), QStringLiteral("/typed.mdb"));
    }

    // A settings file that cannot be written: the error is shown, the edit keeps the pick
    // and the window stays open.
    void writeErrorShownWindowStays() {
        // A data folder below a plain file cannot hold a settings file, even for root.
        const QString plainFile = plainFileInFolder();
        QVERIFY(!plainFile.isEmpty());
        auto window = makeWindow();
        appIdentity.dataFolder = plainFile + QLatin1Char('/');

        QStringList errors;
        ErrorDialogs capture;
        capture.showError = [&](const QString& message) {
            errors << message;
        };
        capture.showApplicationError = capture.showError;
        const ErrorDialogs previous = setErrorDialogs(capture);

        nextPick_ = kPicked;
        ModalDriver driver;
        bool openAfterError = false;
        driver.onShown<SettingsWindow>([&](SettingsWindow* shown) {
            QTest::mouseClick(shown->checkedDatabaseButton, Qt::LeftButton);
            openAfterError = shown->isVisible();
            QTest::mouseClick(shown->cancelButton, Qt::LeftButton);
        });
        const int result = window->exec();
        setErrorDialogs(previous);

        QVERIFY(driver.seen());
        QVERIFY(openAfterError);
        QCOMPARE(result, 2);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors.first()));
        QCOMPARE(window->checkedDatabaseEdit->text(), kPicked);
    }

    void modalResults_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Save") << "saveButton" << 1;
        QTest::newRow("Cancel") << "cancelButton" << 2;
        QTest::newRow("title bar close") << "close" << 2;
        QTest::newRow("Escape") << "escape" << 2;
    }

    void modalResults() {
        QFETCH(QString, how);
        QFETCH(int, result);
        auto window = makeWindow();
        ModalDriver driver;
        driver.onShown<SettingsWindow>([how](SettingsWindow* shown) {
            if (how == QLatin1String("close"))
                shown->close();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                QTest::mouseClick(shown->findChild<QPushButton*>(how), Qt::LeftButton);
        });
        QCOMPARE(window->exec(), result);
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
        QVERIFY(!window->isVisible());
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    void globalReference() {
        {
            auto window = makeWindow();
            QCOMPARE(settingsWindow, window.get());
        }
        QCOMPARE(settingsWindow, static_cast<SettingsWindow*>(nullptr));
    }
};

QTEST_MAIN(TestSettingsForm)
#include "tst_settings_window.moc"
