// Start-up and shutdown: the order of creation, the errors at each stage, and the real
// program's start on a data folder of its own.
#include "tests/support/ViewFixture.h"

#include "app/KorvelViewer.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "data/settings/ColumnsApart.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/OpenFileDialog.h"
#include "dialogs/SettingsWindow.h"
#include "view/MainWindow.h"
#include "view/SystemMenu.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList events; // what the recorded classes did, in order
QString failIn;     // the class whose creation handler throws

// Visible top-level windows other than message boxes.
int visibleWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->isVisible() ? 1 : 0;
    return count;
}

template <class Base> class Recorded : public Base {
public:
    Recorded(const char* name, Recorded** reference) : name_(name), reference_(reference) {
        events << QStringLiteral("build %1").arg(name_);
    }
    ~Recorded() override { events << QStringLiteral("destroy %1").arg(name_); }
    void Create() {
        events << QStringLiteral("create %1 ref=%2 visible=%3")
                      .arg(name_)
                      .arg(*reference_ == this ? "set" : "unset")
                      .arg(visibleWindows());
        if (failIn == name_)
            throw AppError(QStringLiteral("%1 cannot start").arg(name_));
    }

private:
    QString name_;
    Recorded** reference_;
};

class Module;
class Main;
class Settings;
class About;
Module* ModuleRef = nullptr;
Main* MainRef = nullptr;
Settings* SettingsRef = nullptr;
About* AboutRef = nullptr;

class Module : public Recorded<QObject> {
public:
    Module() : Recorded("module", reinterpret_cast<Recorded**>(&ModuleRef)) {}
};
class Main : public Recorded<QWidget> {
public:
    Main() : Recorded("main", reinterpret_cast<Recorded**>(&MainRef)) {}
};
class Settings : public Recorded<QWidget> {
public:
    Settings() : Recorded("settings", reinterpret_cast<Recorded**>(&SettingsRef)) {}
};
class About : public Recorded<QWidget> {
public:
    About() : Recorded("about", reinterpret_cast<Recorded**>(&AboutRef)) {}
};

KorvelViewer* app() {
    return static_cast<KorvelViewer*>(QCoreApplication::instance());
}

// A message shown in the program's own dialog.
struct ShownMessage {
    QString title;
    QString body;
    int type = -1;
};

// An object whose event handler fails.
class Failing : public QObject {
protected:
    void customEvent(QEvent*) override { throw AppError(QStringLiteral("handler failed")); }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    ErrorDialogs previous;
    QStringList errors;
    QStringList applicationErrors;

    void recordFour() {
        app()->registry().clear();
        app()->add(ModuleRef, &Module::Create);
        app()->add(MainRef, &Main::Create);
        app()->add(SettingsRef, &Settings::Create);
        app()->add(AboutRef, &About::Create);
    }

    // Closes the main window once the program runs, recording what start-up left.
    QMetaObject::Connection closeWhenStarted(const std::function<void()>& check = {}) {
        return connect(app(), &KorvelViewer::started, this, [check] {
            QWidget* main = app()->registry().mainWindow();
            events << QStringLiteral("shown maximized=%1 visible=%2")
                          .arg(main->isMaximized())
                          .arg(visibleWindows());
            if (check)
                check();
            QTimer::singleShot(0, main, [main] { main->close(); });
        });
    }

    // The column-state text of a window's log grid.
    // The layout of the log's fields, as "ColumnStates" keeps it.
    static QString layoutOf(MainWindow* window) {
        if (!window)
            return QString();
        LayoutWithoutLast fields(*window->grid);
        return columnStatesToString(fields);
    }

    // Runs the real program on the current data folder until its main window has closed.
    // Each message dialog shown meanwhile is recorded in `dialogs` and answered with the
    // button captioned `answer` (OK when empty). `check` runs once the main window is shown,
    // before it is closed. Returns the exit code.
    int runProgram(QVector<ShownMessage>& dialogs, const std::function<void()>& check = {},
                   const QString& answer = QString()) {
        const auto previousMessage = DataModule::setMessageFunction([](const QString&) {});
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            dialogs.push_back(
                {box->titleLabel->text(), box->bodyLabel->text(), box->messageType()});
            const QString caption = answer.isEmpty() ? QStringLiteral("OK") : answer;
            for (QPushButton* button : {box->leftButton, box->middleButton, box->rightButton})
                if (button->isVisible() && button->text() == caption) {
                    button->click();
                    return;
                }
            box->close();
        });
        watcher.start(0);
        app()->registry().clear();
        registerStartupObjects(*app());
        const auto started = connect(app(), &KorvelViewer::started, this, [this, check] {
            QWidget* main = app()->registry().mainWindow();
            events << QStringLiteral("shown maximized=%1 visible=%2")
                          .arg(main->isMaximized())
                          .arg(visibleWindows());
            if (check)
                check();
            // A window that refuses to close would keep the loop running: end it instead.
            QTimer::singleShot(0, main, [main] {
                if (!main->close())
                    app()->exit(3);
            });
        });
        const int code = app()->run();
        disconnect(started);
        DataModule::setMessageFunction(previousMessage);
        return code;
    }

    // The column layout the program starts with when no layout is stored.
    QString layoutWithoutSettings() {
        TempDataFolder folder;
        QVector<ShownMessage> dialogs;
        QString layout;
        runProgram(dialogs, [&] { layout = layoutOf(mainWindow); });
        return layout;
    }

private slots:
    void init() {
        events.clear();
        failIn.clear();
        errors.clear();
        applicationErrors.clear();
        previous = setErrorDialogs({[this](const QString& m) { errors << m; },
                                    [this](const QString& m) {
                                        applicationErrors << m;
                                    }});
    }
    void cleanup() {
        disconnect(app(), &KorvelViewer::started, this, nullptr);
        app()->registry().clear();
        setErrorDialogs(previous);
    }

    void createsInOrderShowsMainLastDestroysLastFirst() {
        recordFour();
        closeWhenStarted();
        QCOMPARE(app()->run(), 0);
        QCOMPARE(events, QStringList({
                             "build module",
                             "create module ref=set visible=0",
                             "build main",
                             "create main ref=set visible=0",
                             "build settings",
                             "create settings ref=set visible=0",
                             "build about",
                             "create about ref=set visible=0",
                             "shown maximized=1 visible=1",
                             "destroy about",
                             "destroy settings",
                             "destroy main",
                             "destroy module",
                         }));
        QVERIFY(!MainRef && !ModuleRef && !SettingsRef && !AboutRef);
        QVERIFY(errors.isEmpty() && applicationErrors.isEmpty());
    }

    // The title bar and the task bar show the program's own icon at every size the system
    // asks for, not the generic one a window without an icon gets.
    void windowsShowTheProgramsIcon() {
        const QIcon icon = app()->windowIcon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 24, 32, 48, 64, 256}) {
            const QImage frame = icon.pixmap(size, size).toImage();
            QCOMPARE(frame.size(), QSize(size, size));
            // The red letter in the middle of the ring of stars.
            const QColor middle = frame.pixelColor(size / 2, size / 2);
            QVERIFY2(middle.red() > 150 && middle.green() < 80 && middle.blue() < 80,
                     qPrintable(QStringLiteral("%1 px: %2").arg(size).arg(middle.name())));
        }
        QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(256, 256)) && sizes.contains(QSize(16, 16)));
    }

    void dataModuleErrorIsShownAndStartUpGoesOn() {
        failIn = QStringLiteral("module");
        recordFour();
        closeWhenStarted();
        QCOMPARE(app()->run(), 0);
        QCOMPARE(errors, QStringList({"module cannot start"}));
        QVERIFY(applicationErrors.isEmpty());
        QVERIFY(events.contains(QStringLiteral("create about ref=set visible=0")));
        QVERIFY(events.contains(QStringLiteral("shown maximized=1 visible=1")));
    }

    void windowErrorEndsStartUpWithExitCode1_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("destroyed");
        QTest::newRow("main window")
            << QStringLiteral("main") << QStringList({"destroy main", "destroy module"});
        QTest::newRow("about box")
            << QStringLiteral("about")
            << QStringList({"destroy about", "destroy settings", "destroy main", "destroy module"});
    }
    void windowErrorEndsStartUpWithExitCode1() {
        QFETCH(QString, failing);
        QFETCH(QStringList, destroyed);
        failIn = failing;
        recordFour();
        closeWhenStarted();
        QCOMPARE(app()->run(), 1);
        QCOMPARE(applicationErrors, QStringList({failing + " cannot start"}));
        QVERIFY(errors.isEmpty());
        QVERIFY(!events.join('|').contains(QStringLiteral("shown")));
        if (failing == QLatin1String("main"))
            QVERIFY(!events.contains(QStringLiteral("build settings")));
        QCOMPARE(events.mid(events.size() - destroyed.size()), destroyed);
    }

    void errorInAnEventHandlerIsShownAndTheLoopGoesOn() {
        recordFour();
        Failing failing;
        closeWhenStarted(
            [&failing] { QCoreApplication::postEvent(&failing, new QEvent(QEvent::User)); });
        QCOMPARE(app()->run(), 0);
        QCOMPARE(errors, QStringList({"handler failed"}));
    }

    // The real program, with no log file in its data folder.
    void missingDatabaseShowsOneMessageThenAnEmptyGrid() {
        TempDataFolder folder;
        QStringList messages;
        bool windowVisibleDuringMessage = false;
        const auto previousMessage = DataModule::setMessageFunction([&](const QString& text) {
            messages << text;
            windowVisibleDuringMessage = visibleWindows() > 0;
        });
        app()->registry().clear();
        registerStartupObjects(*app());
        int rows = -1;
        QString header;
        closeWhenStarted([&] {
            rows = mainWindow->grid->rowCount();
            header = mainWindow->grid->cells(5, 0);
        });
        const int code = app()->run();
        DataModule::setMessageFunction(previousMessage);
        QCOMPARE(code, 0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0], QStringLiteral("Cannot find Checked Out database \r\n") +
                                  folder.databaseFile() +
                                  QStringLiteral("\r\nCheck Settings Window on System Menu"));
        QVERIFY(!windowVisibleDuringMessage);
        QVERIFY(events.contains(QStringLiteral("shown maximized=1 visible=1")));
        QCOMPARE(rows, 1);
        QCOMPARE(header, QStringLiteral("Log ID"));
        QVERIFY(errors.isEmpty());
        // The close stored the layout; everything was taken down.
        QVERIFY(folder.storedColumnStates().startsWith(QStringLiteral("6#")));
        QVERIFY(!mainWindow && !dataModule);
    }

    // A stored layout the grid cannot apply: the program starts with the default layout, says
    // once which setting it ignored and why, and the close stores the default over it, so
    // the next start is silent.
    void unusableStoredLayoutIsIgnoredOnce_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a width that is not a number")
            << QStringLiteral("6#100,abc,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1")
            << QStringLiteral("'abc' is not a valid integer value");
        QTest::newRow("moved and hidden, then too few widths")
            << QStringLiteral("6#90#5,4,3,2,1,0#1,0,1,1,1,0")
            << QStringLiteral("List index out of bounds (1)");
        QTest::newRow("an order entry that is not a number")
            << QStringLiteral("6#100,100,100,100,100,100#5,x,0,1,2,3#1,1,1,1,1,1")
            << QStringLiteral("'x' is not a valid integer value");
        QTest::newRow("sections missing")
            << QStringLiteral("6#100,100") << QStringLiteral("List index out of bounds (2)");
        QTest::newRow("every column hidden")
            << QStringLiteral("6#0,0,0,0,0,0#0,1,2,3,4,5#0,0,0,0,0,0")
            << QStringLiteral("no column is shown");
    }
    void unusableStoredLayoutIsIgnoredOnce() {
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        const QString defaultColors = layoutWithoutSettings();
        QVERIFY(defaultColors.startsWith(QStringLiteral("6#")));

        TempDataFolder folder;
        folder.writeColumnStates(stored);
        QVector<ShownMessage> warnings;
        QString layoutAtStart;
        QCOMPARE(runProgram(warnings, [&] { layoutAtStart = layoutOf(mainWindow); }), 0);
        QVERIFY2(applicationErrors.isEmpty(), qPrintable(applicationErrors.join('|')));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
        QVERIFY(events.contains(QStringLiteral("shown maximized=1 visible=1")));
        QCOMPARE(warnings.size(), 1);
        const ShownMessage& warning = warnings[0];
        QCOMPARE(warning.title, QStringLiteral("Stored column layout ignored"));
        QVERIFY2(warning.body.contains(QStringLiteral("ColumnStates")), qPrintable(warning.body));
        QVERIFY2(warning.body.contains(folder.settingsFile()), qPrintable(warning.body));
        QVERIFY2(warning.body.contains(reason), qPrintable(warning.body));
        QCOMPARE(warning.type, int(WarningOk));
        QCOMPARE(layoutAtStart, defaultColors);
        QCOMPARE(folder.storedColumnStates(), defaultColors);

        // The next start finds the layout the close stored, and says nothing.
        warnings.clear();
        layoutAtStart.clear();
        QCOMPARE(runProgram(warnings, [&] { layoutAtStart = layoutOf(mainWindow); }), 0);
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(layoutAtStart, defaultColors);
        QVERIFY(errors.isEmpty() && applicationErrors.isEmpty());
    }

    // With a settings file that cannot be written, closing the main window asks whether to
    // close without saving the layout; Yes ends the program.
    void unwritableSettingsStillLetTheProgramEnd() {
        TempDataFolder folder;
        folder.makeSettingsUnwritable();
        QVector<ShownMessage> questions;
        QCOMPARE(runProgram(questions, {}, QStringLiteral("Yes")), 0);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].type, int(QuestionYesNo));
        QVERIFY2(questions[0].body.contains(folder.settingsFile()), qPrintable(questions[0].body));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
        QVERIFY(applicationErrors.isEmpty());
        QVERIFY(!mainWindow && !dataModule);
    }

    // A shared settings file that cannot be written (a program folder a normal user may not
    // write to): a log picked and Auto Refresh turned on go to the user's own settings file,
    // the settings window names the log still open, the close asks nothing, and the next start
    // opens the picked log with Auto Refresh on.
    void unwritableSharedSettingsGoToTheUsersFile() {
        TempDataFolder folder;
        folder.giveUserSettingsFolder();
        folder.makeSettingsUnwritable();
        const QString picked =
            QDir::toNativeSeparators(folder.dataFolder() + QStringLiteral("../picked.mdb"));
        setFileDialogRunner([&](QFileDialog&, QString& chosen) {
            chosen = picked;
            return true;
        });
        QVector<ShownMessage> dialogs;
        QString keptIn, openBefore, openAfter;
        QCOMPARE(runProgram(dialogs,
                            [&] {
                                openBefore = settingsWindow->openLogPath();
                                settingsWindow->checkedDatabaseButton->click();
                                settingsWindow->autoRefreshBox->click();
                                keptIn = settingsWindow->settingsFileLabel->toolTip();
                                openAfter = settingsWindow->openLogLabel->toolTip();
                            }),
                 0);
        setFileDialogRunner({});
        QCOMPARE(dialogs.size(), 0); // no question at the close
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
        QCOMPARE(keptIn, folder.userSettingsFile());
        QCOMPARE(openBefore, folder.databaseFile());
        QCOMPARE(openAfter, QDir::toNativeSeparators(folder.databaseFile()));
        const QString userFile = folder.userSettingsFile();
        QCOMPARE(TempDataFolder::storedValue(userFile, QStringLiteral("CheckedDatabase")), picked);
        QCOMPARE(TempDataFolder::storedValue(userFile, QStringLiteral("AutoRefresh")),
                 QStringLiteral("1"));
        QVERIFY(TempDataFolder::storedValue(userFile, QStringLiteral("ColumnStates"))
                    .startsWith(QStringLiteral("6#")));
        QVERIFY(QFileInfo(folder.settingsFile()).isDir()); // the shared one untouched

        QString database;
        bool autoRefresh = false;
        QCOMPARE(runProgram(dialogs,
                            [&] {
                                database =
                                    dataModule->logConnection->param(QStringLiteral("Database"));
                                autoRefresh = settingsWindow->autoRefreshBox->isChecked();
                            }),
                 0);
        QCOMPARE(database, picked);
        QVERIFY(autoRefresh);
        QCOMPARE(dialogs.size(), 0);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
    }

    // The main window starts maximized; Restore gives the window its design size inside the
    // screen's working area, and Maximize takes it back to the whole working area.
    void restoreGivesANormalWindowAndMaximizeTakesItBack() {
        TempDataFolder folder;
        QVector<ShownMessage> messages;
        QRect available, maximized, restored, maximizedAgain;
        QList<bool> states; // maximized: at start, after Restore, after Maximize
        const int code = runProgram(messages, [&] {
            QWidget* main = app()->registry().mainWindow();
            available = main->screen()->availableGeometry();
            QVERIFY(QTest::qWaitForWindowExposed(main));
            maximized = main->frameGeometry();
            states << main->isMaximized();
            // The window menu's handling of the standard commands.
            SystemMenu menu(defaultSystemMenuActions());
            menu.install(main, QStringLiteral("about,settings"));
            menu.handleCommand(scRestore);
            QVERIFY(QTest::qWaitFor([&] { return main->frameGeometry() != maximized; }));
            restored = main->geometry();
            states << main->isMaximized();
            menu.handleCommand(scMaximize);
            QVERIFY(QTest::qWaitFor([&] { return main->geometry() != restored; }));
            maximizedAgain = main->frameGeometry();
            states << main->isMaximized();
        });
        QCOMPARE(code, 0);
        QCOMPARE(states, (QList<bool>{true, false, true}));
        // A maximized window covers the working area (its frame may reach past it).
        QVERIFY(maximized.contains(available));
        QCOMPARE(restored.size(), QSize(640, 480));
        QVERIFY(available.contains(restored));
        QCOMPARE(restored.center(), available.center());
        QVERIFY(maximizedAgain.contains(available));
        QVERIFY(errors.isEmpty() && applicationErrors.isEmpty());
    }
};

int main(int argc, char** argv) {
    KorvelViewer application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
