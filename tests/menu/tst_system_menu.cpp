// The window-menu commands: which entries a token list appends, which command each id runs
// (only with its flag set), the default handling that follows, the window menu the main
// window opens itself, and the real about box and settings window shown from it.
#include "view/SystemMenu.h"

#include "data/identity/AppIdentity.h"
#include "dialogs/AboutBox.h"
#include "dialogs/SettingsWindow.h"
#include "tests/support/ModalDriver.h"
#include "view/DocumentLauncher.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

// Builds window menus from token lists and follows a command id from the entry to the action it
// runs. Installing a SystemMenu fills its items and its flags from the same tokens;
// runProgramCommand then acts only if the flag of the id is set, and handleCommand adds the
// default handling. Most menu logic is tested with a Recorder that notes calls as text, while the
// later tests use the default actions with real dialogs, files and popups. The data folder and the
// URL opener are shared by the whole process, so they are set or cleared around each test.
QList<int> entryIds(const QVector<SystemMenuItem>& items) {
    QList<int> ids;
    for (const SystemMenuItem& item : items)
        if (!item.separator)
            ids << item.id;
    return ids;
}

// Lists the ids whose flags are set, in the order the menu appends its entries. That lets one
// expected list serve for both items and flags; a new flag needs its pair at the same place here.
QList<int> flaggedIds(const SystemMenuFlags& flags) {
    QList<int> ids;
    const std::pair<bool, int> all[] = {{flags.aboutEntry, cmdAbout},
                                        {flags.helpChmEntry, cmdHelpChm},
                                        {flags.helpFileEntry, cmdHelpFile},
                                        {flags.helpWebEntry, cmdHelpWeb},
                                        {flags.fontEntry, cmdFont},
                                        {flags.settingsEntry, cmdSettings},
                                        {flags.copyAllEntry, cmdCopyAllEntries},
                                        {flags.exportEntry, cmdExportEntries},
                                        {flags.pdfEntry, cmdSavePdf},
                                        {flags.printEntry, cmdPrint},
                                        {flags.countsEntry, cmdShowCounts}};
    for (const auto& [flag, id] : all)
        if (flag)
            ids << id;
    return ids;
}

// Records what the commands would do instead of doing it.
struct Recorder {
    QStringList calls;
    // Every action captures this recorder by address, so the recorder has to outlive the menu that
    // may call them.
    SystemMenuActions actions() {
        SystemMenuActions a;
        a.showAbout = [this] {
            calls << QStringLiteral("about");
        };
        a.showSettings = [this] {
            calls << QStringLiteral("settings");
        };
        a.openChmHelp = [this](const QString& p) {
            calls << QStringLiteral("chm ") + p;
        };
        a.openHtmlHelp = [this](const QString& p) {
            calls << QStringLiteral("html ") + p;
        };
        a.openWebHelp = [this](const QString& p) {
            calls << QStringLiteral("web ") + p;
        };
        a.copyAllEntries = [this] {
            calls << QStringLiteral("copy all");
        };
        a.exportEntries = [this] {
            calls << QStringLiteral("export");
        };
        a.showCounts = [this] {
            calls << QStringLiteral("counts");
        };
        a.savePdf = [this] {
            calls << QStringLiteral("pdf");
        };
        a.print = [this] {
            calls << QStringLiteral("print");
        };
        // Notes only the id; the widget is ignored, as the tests look at which commands reach the
        // default handling and in what order.
        a.standardCommand = [this](QWidget*, int id) {
            calls << QStringLiteral("default ") + QString::number(id);
        };
        return a;
    }
};

} // namespace

// Each slot builds its own menu and window. Slots that use the default actions point the data
// folder at a temporary one first when they touch help files or dialogs.
class TestSystemMenu : public QObject {
    Q_OBJECT

private slots:
    // Help paths are made by appending to this folder, so it must end with a slash. It is set anew
    // before each row, which undoes the temporary folders of other tests.
    void init() { appIdentity.dataFolder = QStringLiteral("/data/Tervane/Kalibrix/"); }
    // Some openers capture a local list by reference; clearing them keeps a later test from
    // writing into a list that is gone.
    void cleanup() { setUrlOpener({}); }

    void tokenLists_data() {
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("the main window's list")
            << "about,settings" << QList<int>{cmdAbout, cmdSettings};
        QTest::newRow("capitals") << "ABOUT;Settings" << QList<int>{cmdAbout, cmdSettings};
        // The tokens only switch entries on. Their order in the list does not matter, as the
        // entries follow a fixed order of their own.
        QTest::newRow("table order, not list order")
            << "settings about" << QList<int>{cmdAbout, cmdSettings};
        QTest::newRow("helpfile in capitals") << "HELPFILE" << QList<int>{cmdHelpFile};
        // A token is found inside longer words too, so no separator between tokens is required and
        // an unlucky word can add an entry.
        QTest::newRow("helpfile inside a longer word") << "myhelpfiles" << QList<int>{cmdHelpFile};
        QTest::newRow("helpchm and helpfile")
            << "helpchm,helpfile" << QList<int>{cmdHelpChm, cmdHelpFile};
        QTest::newRow("all six") << "font helpweb settings helpfile helpchm about"
                                 << QList<int>{cmdAbout,   cmdHelpChm, cmdHelpFile,
                                               cmdHelpWeb, cmdFont,    cmdSettings};
        QTest::newRow("with the shown-entries commands")
            << "about,settings,copyall,export"
            << QList<int>{cmdAbout, cmdSettings, cmdCopyAllEntries, cmdExportEntries};
        QTest::newRow("with counts") << "about,settings,copyall,export,counts"
                                     << QList<int>{cmdAbout, cmdSettings, cmdCopyAllEntries,
                                                   cmdExportEntries, cmdShowCounts};
        // Given backwards, the four still come out as copy all, export, pdf and counts.
        QTest::newRow("with pdf, after export")
            << "counts,pdf,export,copyall"
            << QList<int>{cmdCopyAllEntries, cmdExportEntries, cmdSavePdf, cmdShowCounts};
        QTest::newRow("print after pdf")
            << "print,counts,pdf" << QList<int>{cmdSavePdf, cmdPrint, cmdShowCounts};
        // Words that are no tokens are passed over without an error; the menu then holds the
        // leading separator and nothing else.
        QTest::newRow("no known token") << "nothing, here" << QList<int>{};
        QTest::newRow("empty list") << "" << QList<int>{};
    }

    void tokenLists() {
        QFETCH(QString, tokens);
        QFETCH(QList<int>, ids);
        Recorder recorder;
        SystemMenu menu(recorder.actions());
        QWidget window;
        menu.install(&window, tokens);
        QVERIFY(!menu.items().isEmpty());
        QVERIFY(menu.items().first().separator); // always appended, first
        QCOMPARE(menu.items().first().id, 0);
        QCOMPARE(entryIds(menu.items()), ids);
        // Entries and flags must agree: an entry without its flag would do nothing when chosen,
        // and a flag without an entry would allow a command nobody can see.
        QCOMPARE(flaggedIds(menu.flags()), ids);
    }

    void entryTexts() {
        SystemMenu menu(Recorder().actions());
        QWidget window;
        menu.install(&window, QStringLiteral("about helpchm helpfile font settings"));
        QStringList texts;
        for (const SystemMenuItem& item : menu.items())
            texts << item.text;
        // The first text is empty because it belongs to the separator. A tab divides a label from
        // its key, and both help documents show the same label.
        QCOMPARE(texts,
                 (QStringList{"", "About...", "Help\tF1", "Help\tF1", "Install Font", "Settings"}));
    }

    // The shown-entries commands form a group of their own: one separator before the first
    // of them that is appended, none when the group stands alone after the first separator.
    void groupSeparators_data() {
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QList<int>>("ids"); // 0: a separator
        QTest::newRow("the design's two")
            << "about,settings" << QList<int>{0, cmdAbout, cmdSettings};
        QTest::newRow("the main window's list")
            << "about,settings,copyall,export"
            << QList<int>{0, cmdAbout, cmdSettings, 0, cmdCopyAllEntries, cmdExportEntries};
        QTest::newRow("export after about")
            << "about export" << QList<int>{0, cmdAbout, 0, cmdExportEntries};
        // The leading separator already stands before the group, so a second one would only double
        // the line.
        QTest::newRow("the group alone")
            << "copyall export" << QList<int>{0, cmdCopyAllEntries, cmdExportEntries};
        QTest::newRow("export alone") << "EXPORT" << QList<int>{0, cmdExportEntries};
        QTest::newRow("counts in the group")
            << "about,counts" << QList<int>{0, cmdAbout, 0, cmdShowCounts};
        QTest::newRow("pdf in the group")
            << "settings,pdf" << QList<int>{0, cmdSettings, 0, cmdSavePdf};
    }

    void groupSeparators() {
        QFETCH(QString, tokens);
        QFETCH(QList<int>, ids);
        QList<int> got;
        // Takes the items straight from the tokens, with no window or menu installed.
        for (const SystemMenuItem& item : systemMenuItems(tokens)) {
            // Id 0 and the separator mark must go together, since the expected lists use 0 to mean
            // a separator.
            QCOMPARE(item.separator, item.id == 0);
            got << item.id;
        }
        QCOMPARE(got, ids);
        // Index 0 is the leading separator, so the two commands are at 1 and 2.
        const QStringList texts{systemMenuItems(QStringLiteral("copyall export")).at(1).text,
                                systemMenuItems(QStringLiteral("copyall export")).at(2).text};
        QCOMPARE(texts, (QStringList{"Copy all shown entries", "Export shown entries…"}));
    }

    // A menu belongs to the first window it is installed on. The second call must change neither
    // the window nor the entries nor the flags, even though its tokens differ.
    void installsOnce() {
        SystemMenu menu(Recorder().actions());
        QWidget first;
        QWidget second;
        menu.install(&first, QStringLiteral("about"));
        menu.install(&second, QStringLiteral("settings helpweb"));
        QCOMPARE(menu.window(), &first);
        QCOMPARE(entryIds(menu.items()), QList<int>{cmdAbout});
        QVERIFY(!menu.flags().settingsEntry);
    }

    void dispatch_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QString>("ran"); // empty: no program command
        QTest::newRow("about, flag set") << int(cmdAbout) << "about"
                                         << "about";
        // The unset rows install a different token, so the menu is not empty and the refusal can
        // only come from the missing flag.
        QTest::newRow("about, flag unset") << int(cmdAbout) << "settings"
                                           << "";
        QTest::newRow("settings, flag set") << int(cmdSettings) << "settings"
                                            << "settings";
        QTest::newRow("settings, flag unset") << int(cmdSettings) << "about"
                                              << "";
        QTest::newRow("chm help, flag set") << int(cmdHelpChm) << "helpchm"
                                            << "chm /data/Tervane/Kalibrix/Kalibrix.chm";
        // The two local help commands are tried against each other's token, which would show up a
        // flag taken for its neighbour.
        QTest::newRow("chm help, flag unset") << int(cmdHelpChm) << "helpfile"
                                              << "";
        QTest::newRow("html help, flag set") << int(cmdHelpFile) << "helpfile"
                                             << "html /data/Tervane/Kalibrix/help/Kalibrix.htm";
        QTest::newRow("html help, flag unset") << int(cmdHelpFile) << "helpchm"
                                               << "";
        // Nothing follows the word web, as the action is called with an empty address.
        QTest::newRow("web help, flag set") << int(cmdHelpWeb) << "helpweb"
                                            << "web ";
        QTest::newRow("web help, flag unset") << int(cmdHelpWeb) << "about settings"
                                              << "";
        // The entry can be shown and its flag set, yet no action belongs to it, so only the
        // default handling runs.
        QTest::newRow("font has no command") << int(cmdFont) << "font"
                                             << "";
        QTest::newRow("copy all, flag set") << int(cmdCopyAllEntries) << "copyall"
                                            << "copy all";
        QTest::newRow("copy all, flag unset") << int(cmdCopyAllEntries) << "about export"
                                              << "";
        QTest::newRow("export, flag set") << int(cmdExportEntries) << "export"
                                          << "export";
        QTest::newRow("export, flag unset") << int(cmdExportEntries) << "copyall"
                                            << "";
        QTest::newRow("counts, flag set") << int(cmdShowCounts) << "counts"
                                          << "counts";
        QTest::newRow("counts, flag unset") << int(cmdShowCounts) << "copyall export"
                                            << "";
        QTest::newRow("pdf, flag set") << int(cmdSavePdf) << "export pdf"
                                       << "pdf";
        QTest::newRow("pdf, flag unset") << int(cmdSavePdf) << "copyall export counts"
                                         << "";
        QTest::newRow("print, flag set") << int(cmdPrint) << "pdf print"
                                         << "print";
        QTest::newRow("print, flag unset") << int(cmdPrint) << "copyall export pdf counts"
                                           << "";
        // All six tokens are on, so the id is refused because no command has it and not for want
        // of a flag.
        QTest::newRow("unused id") << 1027 << "about settings helpchm helpfile helpweb font"
                                   << "";
        QTest::newRow("standard command") << int(scMaximize) << "about settings"
                                          << "";
    }

    // The program command (if its flag is set) runs first; the default handling follows
    // for every command.
    void dispatch() {
        QFETCH(int, id);
        QFETCH(QString, tokens);
        QFETCH(QString, ran);
        Recorder recorder;
        SystemMenu menu(recorder.actions());
        QWidget window;
        menu.install(&window, tokens);
        // The return value says whether a program command ran, which is the case exactly when the
        // row names one.
        QCOMPARE(menu.runProgramCommand(id), !ran.isEmpty());
        // The direct call above has already been recorded; without clearing, handleCommand would
        // seem to run the command twice.
        recorder.calls.clear();
        menu.handleCommand(id);
        QStringList expected;
        if (!ran.isEmpty())
            expected << ran;
        // The default handling is expected last and for every id, including those the program has
        // just dealt with itself.
        expected << QStringLiteral("default ") + QString::number(id);
        QCOMPARE(recorder.calls, expected);
    }

    // The window menu: the standard commands, enabled as the window's state allows, then the
    // separator and the program's entries.
    void windowMenu() {
        QWidget window;
        window.show();
        SystemMenu menu(defaultSystemMenuActions());
        menu.install(&window, QStringLiteral("about,settings"));
        // The menu is owned here and, being declared after the window, is destroyed before it.
        std::unique_ptr<QMenu> popup(buildWindowMenu(menu, &window));
        QStringList texts;
        QList<int> ids;
        QList<bool> enabled;
        for (QAction* action : popup->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // A separator carries no data, which reads as 0 and so matches the id it has in the
            // items.
            ids << action->data().toInt();
            enabled << action->isEnabled();
        }
        QCOMPARE(texts, (QStringList{"&Restore", "Mi&nimize", "Ma&ximize", "&Close\tAlt+F4", "-",
                                     "About...", "Settings"}));
        QCOMPARE(ids, (QList<int>{scRestore, scMinimize, scMaximize, scClose, 0, cmdAbout,
                                  cmdSettings}));
        // The window is in its normal state, so Restore has nothing to do and is the only entry
        // disabled.
        QCOMPARE(enabled, (QList<bool>{false, true, true, true, true, true, true}));

        menu.handleCommand(scMaximize);
        QVERIFY(window.windowState().testFlag(Qt::WindowMaximized));
        // The enabled states are fixed when the menu is built, so it has to be built again to
        // reflect the maximized window.
        popup.reset(buildWindowMenu(menu, &window));
        QVERIFY(popup->actions().at(0)->isEnabled());  // Restore
        QVERIFY(!popup->actions().at(2)->isEnabled()); // Maximize
        menu.handleCommand(scRestore);
        QVERIFY(!window.windowState().testFlag(Qt::WindowMaximized));
        menu.handleCommand(scClose);
        QVERIFY(!window.isVisible());
    }

    // The real commands: each shows its window modally; afterwards the main window is as
    // it was.
    void showsDialogsModally_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("About...") << int(cmdAbout);
        QTest::newRow("Settings") << int(cmdSettings);
    }

    // Runs a real command while a driver waits for its dialog, notes what appeared and closes it.
    // Afterwards both dialogs must be hidden and the main window unmoved.
    void showsDialogsModally() {
        QFETCH(int, id);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        appIdentity.dataFolder = folder.path() + QLatin1Char('/');
        QWidget mainWindow;
        mainWindow.resize(400, 300);
        mainWindow.show();
        const QRect geometry = mainWindow.geometry();
        // The menu is not handed these two windows; the test keeps them so that it can check at
        // the end that neither is still showing.
        SettingsWindow settings;
        AboutBox about;
        SystemMenu menu(defaultSystemMenuActions());
        menu.install(&mainWindow, QStringLiteral("about,settings"));

        QString shownClass;
        bool modal = false;
        ModalDriver driver;
        // Registered before the command, because a modal dialog holds up handleCommand until
        // something closes it. Class and modality are read first, while the dialog is still open.
        driver.onShown<QDialog>([&](QDialog* shown) {
            shownClass = QString::fromLatin1(shown->metaObject()->className());
            modal = shown->isModal();
            shown->close();
        });
        menu.handleCommand(id);
        QVERIFY(driver.seen());
        // Separate from having seen a dialog: it must also have gone once the command returned.
        QVERIFY(!driver.leftOpen());
        QVERIFY(modal);
        QCOMPARE(shownClass,
                 id == cmdAbout ? QStringLiteral("AboutBox") : QStringLiteral("SettingsWindow"));
        QVERIFY(!about.isVisible() && !settings.isVisible());
        QVERIFY(mainWindow.isVisible());
        QCOMPARE(mainWindow.geometry(), geometry);
    }

    // A help document that is not there: nothing is launched and nothing is shown.
    void missingHelpDocumentDoesNothing() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        appIdentity.dataFolder = folder.path() + QLatin1Char('/');
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        SystemMenu menu(defaultSystemMenuActions());
        QWidget window;
        menu.install(&window, QStringLiteral("helpchm,helpfile,helpweb"));
        // The result is true although the documents are missing: it reports that the command was
        // run, not that something opened.
        for (int id : {cmdHelpChm, cmdHelpFile, cmdHelpWeb})
            QVERIFY(menu.runProgramCommand(id));
        QVERIFY(opened.isEmpty());
        // A missing document must not leave an error box behind either.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
    }

    void helpDocumentOpened() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        appIdentity.dataFolder = folder.path() + QLatin1Char('/');
        // Opening a file for writing creates the file but not its folder, so the folder has to be
        // there first.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("help")));
        // The path is worked out from the data folder, so that must be set before this call. An
        // empty file is enough, as only its presence matters.
        QFile file(htmlHelpPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        SystemMenu menu(defaultSystemMenuActions());
        QWidget window;
        menu.install(&window, QStringLiteral("helpfile"));
        QVERIFY(menu.runProgramCommand(cmdHelpFile));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath("help/Kalibrix.htm"))});
    }

    // The banner gets a menu button at its left, kept vertically centred.
    void bannerButton() {
        QWidget window;
        auto* banner = new QWidget(&window);
        banner->setGeometry(0, 0, 600, 63);
        attachWindowMenu(banner);
        auto* button = banner->findChild<QToolButton*>(QStringLiteral("WindowMenuButton"));
        QVERIFY(button);
        // Shown before the position is read, since a hidden widget's pending size changes have not
        // reached it yet.
        window.show();
        QCOMPARE(button->x(), 8);
        // Whole-number halves are used on both sides: for a button 24 high, y = 19 gives 19 + 12 =
        // 31, which is 63 / 2.
        QCOMPARE(button->y() + button->height() / 2, 63 / 2);
        // A visible banner gets its resize event at once, so the button must have moved by the
        // next line without an event loop.
        banner->resize(600, 101);
        QCOMPARE(button->y() + button->height() / 2, 101 / 2);
    }

    // The window menu opens from the keyboard: F10 (which window managers leave alone),
    // Alt+Space, and Space on the menu button, which Tab reaches like any other control.
    void bannerMenuFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onButton");
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Space") << int(Qt::Key_Space) << int(Qt::AltModifier) << false;
        QTest::newRow("Space on the button") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    }
    void bannerMenuFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onButton);
        QWidget window;
        auto* banner = new QWidget(&window);
        banner->setGeometry(0, 0, 600, 63);
        // Gives the window another control to hold the focus, so that F10 and Alt+Space are tried
        // from outside the button.
        auto* field = new QLineEdit(&window);
        field->setGeometry(0, 70, 200, 24);
        attachWindowMenu(banner);
        auto* button = banner->findChild<QToolButton*>(QStringLiteral("WindowMenuButton"));
        QVERIFY(button);
        QVERIFY(button->toolTip().contains(QLatin1String("F10")));
        window.show();
        window.activateWindow();
        // Focus and shortcuts work only in the active window, and activation comes from the window
        // system some time later.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        if (onButton) {
            // One Tab from the field must land on the button, which proves that it takes part in
            // the normal focus order.
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button);
        }
        QStringList opened;
        QTimer watcher;
        // Looks for an open popup on each pass of the event loop, copies its texts and closes it.
        // Reading comes first, because the actions may go with the menu.
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : popup->actions())
                    opened << action->text();
                popup->close();
            }
        });
        // Started before the key is sent: if the popup runs a loop of its own, the click does not
        // return until this timer has closed it.
        watcher.start(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // Keeps handling events for a while, so a popup that opens only after the key click has
        // returned is caught as well.
        QTRY_VERIFY(!opened.isEmpty());
        QCOMPARE(opened.first(), QStringLiteral("&Restore"));
    }
};

// Real widgets are created here, so this main sets up a full QApplication.
QTEST_MAIN(TestSystemMenu)
#include "tst_system_menu.moc"
