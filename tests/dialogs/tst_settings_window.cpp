// The settings window: the path it shows, a pick written at once, the Auto Refresh box and the
// overdue limit stored at once, a typed path stored by Save once a file is there, the log open
// now named when it is not the configured one and the file dialog starting on it, Cancel only
// closing, every control reached by keyboard, and its modal results.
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
#include <QSpinBox>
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
    QString pickerFolder_;    // where the last file dialog started
    QStringList pickerFiles_; // what it had selected
    QString nextPick_;        // empty: the user cancels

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
            pickerFolder_ = dialog.directory().absolutePath();
            pickerFiles_ = dialog.selectedFiles();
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
              "autoRefreshBox", "overdueDaysLabel", "overdueDaysBox", "overdueDaysUnit",
              "settingsFileLabel", "saveButton", "cancelButton"}) {
            auto* shown = window->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(shown && shown->isVisible(), name);
        }
        // No log is open here.
        for (const char* name :
             {"gagesDatabaseLabel", "gagesDatabaseEdit", "gagesDatabaseButton", "userNamesLabel",
              "userNamesHint", "userNamesEdit", "openLogLabel"}) {
            auto* hidden = window->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(hidden, name);
            QVERIFY2(!hidden->isVisible(), name);
        }
        QCOMPARE(window->saveButton->text(), QStringLiteral("Save"));
        QCOMPARE(window->cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(window->autoRefreshBox->text(), QStringLiteral("Auto Refresh"));
        QCOMPARE(window->autoRefreshBox->geometry(), QRect(450, 252, 145, 19));
        QCOMPARE(window->overdueDaysLabel->text(), QStringLiteral("Overdue after"));
        QCOMPARE(window->overdueDaysUnit->text(), QStringLiteral("days"));
        QCOMPARE(window->overdueDaysBox->minimum(), 1);
        QCOMPARE(window->overdueDaysBox->maximum(), 3650);
        // The overdue row lies under the Auto Refresh box, wholly inside the window and clear
        // of the buttons.
        const QRect row = window->overdueDaysLabel->geometry()
                              .united(window->overdueDaysBox->geometry())
                              .united(window->overdueDaysUnit->geometry());
        QVERIFY(row.top() > window->autoRefreshBox->geometry().bottom());
        QVERIFY(row.bottom() < window->saveButton->geometry().top());
        QVERIFY(window->rect().contains(row));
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
        QCOMPARE(controls.size(), 6);
        for (const char* expected :
             {"EditableText checkedDatabaseEdit 'Checked Out Gage Database File:'",
              "Button checkedDatabaseButton 'Pick the log file'",
              "CheckBox autoRefreshBox 'Auto Refresh'", "SpinBox overdueDaysBox 'Overdue after'",
              "Button saveButton 'Save'", "Button cancelButton 'Cancel'"})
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

    // "OverdueDays" is shown as stored (30 without a usable value). The arrow keys store each
    // step at once; a typed number is stored when Enter ends it, not at each digit; Cancel
    // undoes nothing.
    void overdueDaysStoredAtOnce_data() {
        QTest::addColumn<QString>("stored"); // "<none>": no settings file
        QTest::addColumn<int>("shown");
        QTest::newRow("no settings file") << "<none>" << 30;
        QTest::newRow("stored") << "7" << 7;
        QTest::newRow("unusable") << "abc" << 30;
    }
    void overdueDaysStoredAtOnce() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        if (stored != QLatin1String("<none>"))
            writeProfileString(QStringLiteral("Korvel"), QStringLiteral("OverdueDays"), stored,
                               settingsFilePath());
        auto window = makeWindow();
        QCOMPARE(window->overdueDaysBox->value(), shown);
        auto storedValue = [] {
            return readProfileString(QStringLiteral("Korvel"), QStringLiteral("OverdueDays"),
                                     QStringLiteral("<none>"), settingsFilePath());
        };
        ModalDriver driver;
        QStringList seen;
        driver.onShown<SettingsWindow>([&](SettingsWindow* shownWindow) {
            QSpinBox* box = shownWindow->overdueDaysBox;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Up);
            seen << storedValue();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("365"));
            seen << storedValue(); // typed, not yet ended
            QTest::keyClick(box, Qt::Key_Return);
            seen << storedValue();
            QTest::mouseClick(shownWindow->cancelButton, Qt::LeftButton);
        });
        QCOMPARE(window->exec(), 2);
        const QString stepped = QString::number(shown + 1);
        QCOMPARE(seen, QStringList({stepped, stepped, QStringLiteral("365")}));
        QCOMPARE(readOverdueDays(), 365);
        QCOMPARE(window->overdueDaysBox->value(), 365);
        QCOMPARE(storedDatabase(), QStringLiteral("<none>")); // nothing else written
    }

    // A number that cannot be stored: the error is shown once, the box goes back to what the
    // settings file holds, and the window goes on working.
    void overdueDaysWriteErrorPutsTheBoxBack() {
        writeOverdueDays(7);
        auto window = makeWindow();
        QCOMPARE(window->overdueDaysBox->value(), 7);
        // From here on the settings file can be neither written nor read: it holds nothing.
        const QString plainFile = plainFileInFolder();
        QVERIFY(!plainFile.isEmpty());
        appIdentity.dataFolder = plainFile + QLatin1Char('/');
        QStringList errors;
        const ErrorDialogs previous = setErrorDialogs({[&](const QString& m) { errors << m; },
                                                       [&](const QString& m) {
                                                           errors << m;
                                                       }});
        ModalDriver driver;
        int afterError = -1;
        driver.onShown<SettingsWindow>([&](SettingsWindow* shown) {
            shown->overdueDaysBox->setFocus();
            QTest::keyClick(shown->overdueDaysBox, Qt::Key_Up);
            afterError = shown->overdueDaysBox->value();
            QTest::mouseClick(shown->cancelButton, Qt::LeftButton);
        });
        const int result = window->exec();
        setErrorDialogs(previous);
        QCOMPARE(result, 2);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors.first()));
        QCOMPARE(afterError, 30);
        QCOMPARE(window->overdueDaysBox->value(), readOverdueDays());
    }

    // The log open now is named under the edit only when it is another file than the
    // configured one: the whole path in the tooltip and for a screen reader, the label
    // shortening it in the middle.
    void openLogLabel_data() {
        QTest::addColumn<QString>("open"); // "@" stands for the data folder
        QTest::addColumn<bool>("shown");
        QTest::newRow("none open") << "" << false;
        QTest::newRow("the configured one") << "@checkedout.mdb" << false;
        QTest::newRow("the configured one, spelled otherwise")
            << "@logs/../checkedout.mdb" << false;
        QTest::newRow("another one") << "@logs/older.mdb" << true;
        QTest::newRow("another one, a long path")
            << "@" + QStringLiteral("folder/").repeated(30) + "older.mdb" << true;
    }
    void openLogLabel() {
        QFETCH(QString, open);
        QFETCH(bool, shown);
        open.replace(QLatin1Char('@'), appIdentity.dataFolder);
        QVERIFY(QDir(appIdentity.dataFolder).mkpath(QStringLiteral("logs")));
        auto window = makeWindow();
        window->setOpenLogPath(open);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->openLogPath(), open);
        QLabel* label = window->openLogLabel;
        QCOMPARE(label->isVisible(), shown);
        if (shown) {
            const QString whole = QDir::toNativeSeparators(open);
            QCOMPARE(label->toolTip(), whole);
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
                     QStringLiteral("Open now: ") + whole);
            QVERIFY(label->text().startsWith(QStringLiteral("Open now: ")));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
            QVERIFY(label->text().endsWith(QStringLiteral("older.mdb")));
            if (whole.count(QStringLiteral("folder")) > 1) // too long for the label
                QVERIFY(label->text().contains(QChar(0x2026)));
            // The label stays under the edit, above the settings file's.
            QVERIFY(label->geometry().top() > window->checkedDatabaseEdit->geometry().bottom());
            QVERIFY(label->geometry().bottom() < window->settingsFileLabel->geometry().top());
        }
        window->hide();
    }

    // Picking another log names the one still open; picking the open one again hides it.
    void pickNamesTheOpenLog() {
        auto window = makeWindow();
        const QString open = readLogDatabasePath();
        window->setOpenLogPath(open);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!window->openLogLabel->isVisible());
        nextPick_ = kPicked;
        QTest::mouseClick(window->checkedDatabaseButton, Qt::LeftButton);
        QVERIFY(window->openLogLabel->isVisible());
        QCOMPARE(window->openLogLabel->toolTip(), QDir::toNativeSeparators(open));
        nextPick_ = open;
        QTest::mouseClick(window->checkedDatabaseButton, Qt::LeftButton);
        QCOMPARE(storedDatabase(), open);
        QVERIFY(!window->openLogLabel->isVisible());
        window->hide();
    }

    // The file dialog starts on the open log, its file selected; with none open, in the
    // configured log's folder.
    void fileDialogStartsOnTheOpenLog_data() {
        QTest::addColumn<QString>("configured"); // "@" stands for the data folder
        QTest::addColumn<QString>("open");       // "": none
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("selected"); // "": not checked
        QTest::newRow("open log, another than configured") << "@conf/new.mdb"
                                                           << "@open/older.mdb"
                                                           << "@open"
                                                           << "@open/older.mdb";
        QTest::newRow("open log, the configured one") << "@conf/new.mdb"
                                                      << "@conf/new.mdb"
                                                      << "@conf"
                                                      << "@conf/new.mdb";
        QTest::newRow("none open") << "@conf/new.mdb"
                                   << ""
                                   << "@conf"
                                   << "";
        QTest::newRow("none open, nothing configured") << ""
                                                       << ""
                                                       << "@"
                                                       << "";
    }
    void fileDialogStartsOnTheOpenLog() {
        QFETCH(QString, configured);
        QFETCH(QString, open);
        QFETCH(QString, folder);
        QFETCH(QString, selected);
        const QString data = appIdentity.dataFolder;
        for (QString* path : {&configured, &open, &folder, &selected})
            path->replace(QLatin1Char('@'), data);
        for (const char* name : {"conf/new.mdb", "open/older.mdb"}) {
            QVERIFY(QDir(data).mkpath(QFileInfo(data + QLatin1String(name)).path()));
            QFile file(data + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (!configured.isEmpty())
            writeLogDatabasePath(configured);
        auto window = makeWindow();
        window->setOpenLogPath(open);
        QTest::mouseClick(window->checkedDatabaseButton, Qt::LeftButton);
        QCOMPARE(pickerCalls_.size(), 1);
        QCOMPARE(QDir(pickerFolder_).canonicalPath(), QDir(folder).canonicalPath());
#ifdef Q_OS_WIN
        // The system's dialog tells its selection only once it has run.
        Q_UNUSED(selected);
#else
        if (!selected.isEmpty()) {
            QCOMPARE(pickerFiles_.size(), 1);
            QCOMPARE(QFileInfo(pickerFiles_.first()).canonicalFilePath(),
                     QFileInfo(selected).canonicalFilePath());
        }
#endif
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
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, QStringList({"checkedDatabaseEdit", "checkedDatabaseButton",
                                       "autoRefreshBox", "overdueDaysBox", "saveButton",
                                       "cancelButton", "checkedDatabaseEdit"}));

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
