/*
 * Builds the list of program commands from a token list, remembers which were appended, and
 * carries out a chosen one by its id. Installing fills the items and flags once; after that each
 * choice, from the platform's menu or from the popup built here, goes through handleCommand. That
 * runs the program command if its flag is set and then passes the id on to the standard window
 * handling. What the commands do sits in replaceable functions, so the menu logic itself opens no
 * dialogs.
 */
#include "view/SystemMenu.h"

#include "data/identity/AppIdentity.h"
#include "dialogs/AboutBox.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/SettingsWindow.h"
#include "view/DocumentLauncher.h"
#include "view/GridCopyExport.h"
#include "view/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

// The table is built on the first call and lives as long as the program, so the reference stays
// valid. The three help entries share one text and differ in token and id; the token list picks
// among them.
const QVector<SystemMenuEntry>& systemMenuTable() {
    static const QVector<SystemMenuEntry> table = {
        {QStringLiteral("about"), QStringLiteral("About..."), cmdAbout},
        {QStringLiteral("helpchm"), QStringLiteral("Help\tF1"), cmdHelpChm},
        {QStringLiteral("helpfile"), QStringLiteral("Help\tF1"), cmdHelpFile},
        {QStringLiteral("helpweb"), QStringLiteral("Help\tF1"), cmdHelpWeb},
        {QStringLiteral("font"), QStringLiteral("Install Font"), cmdFont},
        {QStringLiteral("settings"), QStringLiteral("Settings"), cmdSettings},
        {QStringLiteral("copyall"), QStringLiteral("Copy all shown entries"), cmdCopyAllEntries,
         true},
        {QStringLiteral("export"), QStringLiteral("Export shown entries…"), cmdExportEntries},
        {QStringLiteral("pdf"), QStringLiteral("Save as PDF…"), cmdSavePdf},
        {QStringLiteral("print"), QStringLiteral("Print…"), cmdPrint},
        {QStringLiteral("counts"), QStringLiteral("Counts…"), cmdShowCounts},
    };
    return table;
}

// Works on the letters' codes and not by locale: 'A' (65) becomes 'a' (97), while a letter such as
// 'Ä' stays as it is.
QString lowerAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

// The first separator is put in at once, so the list is never empty and back() is valid. For
// "About,Export" the result is separator, About, separator, Export; for "export" alone it is
// separator, Export.
QVector<SystemMenuItem> systemMenuItems(const QString& tokenList) {
    QVector<SystemMenuItem> items{{0, QString(), true}};
    const QString list = lowerAscii(tokenList);
    bool newGroup = false;
    for (const SystemMenuEntry& entry : systemMenuTable()) {
        // The wish for a separator is carried on when the entry that begins the group is not asked
        // for, so the next entry that is gets it.
        newGroup = newGroup || entry.separatorBefore;
        if (!list.contains(entry.token))
            continue;
        // If nothing was appended since the last separator, a second one would stand right beside
        // it.
        if (newGroup && !items.back().separator)
            items.push_back({0, QString(), true});
        newGroup = false;
        items.push_back({entry.id, entry.text, false});
    }
    return items;
}

// No delimiter is put between folder and name, so dataFolder has to end with one.
QString chmHelpPath() {
    return appIdentity.dataFolder + QStringLiteral("Kalibrix") + QStringLiteral(".chm");
}

QString htmlHelpPath() {
    return appIdentity.dataFolder + QStringLiteral("help") + pathDelimiter() +
           QStringLiteral("Kalibrix") + QStringLiteral(".htm");
}

namespace {

// Ids other than these four do nothing, which lets handleCommand pass program ids through here as
// well.
void standardWindowCommand(QWidget* window, int command) {
    switch (command) {
    case scRestore:
        window->showNormal();
        break;
    case scMinimize:
        window->showMinimized();
        break;
    case scMaximize:
        window->showMaximized();
        break;
    case scClose:
        window->close();
        break;
    default:
        break;
    }
}

} // namespace

// The functions look up the windows when they run, not when they are made, so the menu can be
// created before them. A command whose window does not exist at that moment does nothing.
SystemMenuActions defaultSystemMenuActions() {
    SystemMenuActions actions;
    actions.showAbout = [] {
        if (aboutBox)
            aboutBox->exec();
    };
    actions.showSettings = [] {
        if (settingsWindow)
            settingsWindow->exec();
    };
    // A help document that cannot be opened is not reported.
    actions.openChmHelp = [](const QString& path) {
        openDocument(path);
    };
    actions.openHtmlHelp = [](const QString& path) {
        openDocument(path);
    };
    actions.openWebHelp = [](const QString& address) {
        openDocument(address);
    };
    actions.copyAllEntries = [] {
        if (GridCopyExport* commands = mainWindowCopyExport())
            guarded([commands] { commands->copyAllShownEntries(); });
    };
    actions.exportEntries = [] {
        if (GridCopyExport* commands = mainWindowCopyExport())
            guarded([commands] { commands->exportShownEntries(); });
    };
    actions.savePdf = [] {
        if (GridCopyExport* commands = mainWindowCopyExport())
            guarded([commands] { commands->saveShownEntriesAsPdf(); });
    };
    actions.print = [] {
        if (GridCopyExport* commands = mainWindowCopyExport())
            guarded([commands] { commands->printShownEntries(); });
    };
    // The main window says what its counts window shows and filters: its action opens it.
    actions.showCounts = [] {
        // The action is found by its object name among the main window's children; renaming it
        // there would silently disconnect this command.
        if (auto* action = mainWindow
                               ? mainWindow->findChild<QAction*>(QStringLiteral("countsAction"))
                               : nullptr)
            action->trigger();
    };
    actions.standardCommand = standardWindowCommand;
    return actions;
}

SystemMenu::SystemMenu(SystemMenuActions actions) : actions_(std::move(actions)) {}

void SystemMenu::install(QWidget* window, const QString& tokenList) {
    if (installed_)
        return;
    // Set before the items are built, so that a later call changes neither the window, the items
    // nor the flags.
    installed_ = true;
    window_ = window;
    items_ = systemMenuItems(tokenList);
    // The flags are taken from the finished items and not from the tokens, so they match what the
    // menu holds. Separators have id 0 and fall to the default case. A new entry needs a case here
    // and one in runProgramCommand, or choosing it does nothing.
    for (const SystemMenuItem& item : items_) {
        switch (item.id) {
        case cmdAbout:
            flags_.aboutEntry = true;
            break;
        case cmdHelpChm:
            flags_.helpChmEntry = true;
            break;
        case cmdHelpFile:
            flags_.helpFileEntry = true;
            break;
        case cmdHelpWeb:
            flags_.helpWebEntry = true;
            break;
        case cmdFont:
            flags_.fontEntry = true;
            break;
        case cmdSettings:
            flags_.settingsEntry = true;
            break;
        case cmdCopyAllEntries:
            flags_.copyAllEntry = true;
            break;
        case cmdExportEntries:
            flags_.exportEntry = true;
            break;
        case cmdShowCounts:
            flags_.countsEntry = true;
            break;
        case cmdSavePdf:
            flags_.pdfEntry = true;
            break;
        case cmdPrint:
            flags_.printEntry = true;
            break;
        default:
            break;
        }
    }
}

bool SystemMenu::runProgramCommand(int id) {
    // Returns true even when the function is empty, so the result depends on the entry's flag and
    // not on whether an action was supplied.
    const auto run = [](const auto& action, auto&&... args) {
        if (action)
            action(args...);
        return true;
    };
    // The && stops at a false flag, so neither the action runs nor the help path is built for an
    // entry that was not appended.
    switch (id) {
    case cmdAbout:
        return flags_.aboutEntry && run(actions_.showAbout);
    case cmdHelpChm:
        return flags_.helpChmEntry && run(actions_.openChmHelp, chmHelpPath());
    case cmdHelpFile:
        return flags_.helpFileEntry && run(actions_.openHtmlHelp, htmlHelpPath());
    case cmdHelpWeb:
        return flags_.helpWebEntry && run(actions_.openWebHelp, QString());
    case cmdSettings:
        return flags_.settingsEntry && run(actions_.showSettings);
    case cmdCopyAllEntries:
        return flags_.copyAllEntry && run(actions_.copyAllEntries);
    case cmdExportEntries:
        return flags_.exportEntry && run(actions_.exportEntries);
    case cmdShowCounts:
        return flags_.countsEntry && run(actions_.showCounts);
    case cmdSavePdf:
        return flags_.pdfEntry && run(actions_.savePdf);
    case cmdPrint:
        return flags_.printEntry && run(actions_.print);
    default:
        // "Install Font" (1028) has no command of its own.
        return false;
    }
}

// Both steps get every id. 1025 shows the about box and then matches no standard command; 0xF060
// matches no program command and then closes the window. Before install there is no window, so the
// second step is skipped.
void SystemMenu::handleCommand(int id) {
    runProgramCommand(id);
    if (window_ && actions_.standardCommand)
        actions_.standardCommand(window_, id);
}

// Made on first use, with the default actions.
SystemMenu& systemMenu() {
    static SystemMenu menu;
    return menu;
}

void installSystemMenu(QWidget* mainWindow, const QString& tokenList) {
    SystemMenu& menu = systemMenu();
    // Without this test a second call would skip install but still append the items to the
    // platform's menu again.
    if (menu.installed())
        return;
    menu.install(mainWindow, tokenList);
    installPlatformSystemMenu(mainWindow, menu.items());
}

void systemMenuCommand(int id) {
    systemMenu().handleCommand(id);
}

// The enabled states are those of the moment, so the menu has to be built anew for each opening. A
// maximized window gets Restore and Minimize but not Maximize; a normal one gets Minimize and
// Maximize but not Restore. Without a window, the normal state is assumed. The popup belongs to
// the parent unless the caller deletes it first.
QMenu* buildWindowMenu(const SystemMenu& menu, QWidget* parent) {
    auto* popup = new QMenu(parent);
    popup->setObjectName(QStringLiteral("WindowMenu"));
    const auto add = [popup](const QString& text, int id, bool enabled) {
        QAction* action = popup->addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
    };
    const Qt::WindowStates state =
        menu.window() ? menu.window()->windowState() : Qt::WindowStates(Qt::WindowNoState);
    const bool maximized = state.testFlag(Qt::WindowMaximized);
    const bool minimized = state.testFlag(Qt::WindowMinimized);
    add(QStringLiteral("&Restore"), scRestore, maximized || minimized);
    add(QStringLiteral("Mi&nimize"), scMinimize, !minimized);
    add(QStringLiteral("Ma&ximize"), scMaximize, !maximized);
    add(QStringLiteral("&Close\tAlt+F4"), scClose, true);
    for (const SystemMenuItem& item : menu.items()) {
        if (item.separator)
            popup->addSeparator();
        else
            add(item.text, item.id, true);
    }
    return popup;
}

void execWindowMenu(SystemMenu& menu, const QPoint& globalPos) {
    // exec runs an event loop in which the parent window may go and take the popup with it; the
    // QPointer is then null and the delete below does nothing.
    QPointer<QMenu> popup = buildWindowMenu(menu, menu.window());
    QAction* chosen = popup->exec(globalPos);
    // The id is copied out before the popup is deleted, because the chosen action belongs to it. 0
    // stands for a menu closed without a choice; no command uses it.
    const int id = chosen ? chosen->data().toInt() : 0;
    delete popup.data();
    // The command runs only after the popup is gone, so a modal dialog or a closing window does
    // not meet a menu that still exists.
    if (id != 0)
        menu.handleCommand(id);
}
