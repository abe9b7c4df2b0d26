// Start-up and shutdown: the order of creation, the errors at each stage, and the real
// program's start on a data folder of its own.
#include "ViewFixture.h"

#include "app/AppError.h"
#include "app/ErrorDialog.h"
#include "app/KorvelViewer.h"
#include "app/Startup.h"
#include "data/DataUnit.h"
#include "view/MainUnit.h"

#include <QTimer>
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
        app()->forms().clear();
        app()->CreateForm(ModuleRef, &Module::Create);
        app()->CreateForm(MainRef, &Main::Create);
        app()->CreateForm(SettingsRef, &Settings::Create);
        app()->CreateForm(AboutRef, &About::Create);
    }

    // Closes the main window once the program runs, recording what start-up left.
    QMetaObject::Connection closeWhenStarted(const std::function<void()>& check = {}) {
        return connect(app(), &KorvelViewer::started, this, [check] {
            QWidget* main = app()->forms().mainForm();
            events << QStringLiteral("shown maximized=%1 visible=%2")
                          .arg(main->isMaximized())
                          .arg(visibleWindows());
            if (check)
                check();
            QTimer::singleShot(0, main, [main] { main->close(); });
        });
    }

private slots:
    void init() {
        events.clear();
        failIn.clear();
        errors.clear();
        applicationErrors.clear();
        previous = set_error_dialogs({[this](const QString& m) { errors << m; },
                                      [this](const QString& m) {
                                          applicationErrors << m;
                                      }});
    }
    void cleanup() {
        disconnect(app(), &KorvelViewer::started, this, nullptr);
        app()->forms().clear();
        set_error_dialogs(previous);
    }

    void createsInOrderShowsMainLastDestroysLastFirst() {
        recordFour();
        closeWhenStarted();
        QCOMPARE(app()->Run(), 0);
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

    void dataModuleErrorIsShownAndStartUpGoesOn() {
        failIn = QStringLiteral("module");
        recordFour();
        closeWhenStarted();
        QCOMPARE(app()->Run(), 0);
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
        QCOMPARE(app()->Run(), 1);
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
        QCOMPARE(app()->Run(), 0);
        QCOMPARE(errors, QStringList({"handler failed"}));
    }

    // The real program, with no log file in its data folder.
    void missingDatabaseShowsOneMessageThenAnEmptyGrid() {
        TempDataFolder folder;
        QStringList messages;
        bool windowVisibleDuringMessage = false;
        const auto previousMessage = TDataModule1::setMessageFunction([&](const QString& text) {
            messages << text;
            windowVisibleDuringMessage = visibleWindows() > 0;
        });
        app()->forms().clear();
        register_forms(*app());
        int rows = -1;
        QString header;
        closeWhenStarted([&] {
            rows = MainForm->TMSFMXGrid1->RowCount();
            header = MainForm->TMSFMXGrid1->Cells(5, 0);
        });
        const int code = app()->Run();
        TDataModule1::setMessageFunction(previousMessage);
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
        QVERIFY(!MainForm && !DataModule1);
    }

    void unusableStoredLayoutEndsWithApplicationError() {
        TempDataFolder folder;
        folder.writeColumnStates(QStringLiteral("6#120,x,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1"));
        const auto previousMessage = TDataModule1::setMessageFunction([](const QString&) {});
        app()->forms().clear();
        register_forms(*app());
        closeWhenStarted();
        const int code = app()->Run();
        TDataModule1::setMessageFunction(previousMessage);
        QCOMPARE(code, 1);
        QCOMPARE(applicationErrors, QStringList({"'x' is not a valid integer value"}));
        QVERIFY(!events.join('|').contains(QStringLiteral("shown")));
        // Nothing was saved: the stored text is as it was.
        QCOMPARE(folder.storedColumnStates(),
                 QStringLiteral("6#120,x,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1"));
    }
};

int main(int argc, char** argv) {
    KorvelViewer application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
