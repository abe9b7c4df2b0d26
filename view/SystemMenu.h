// The program's commands in the main window's window menu (the system menu): the entries a
// token list asks for, their command ids, and the one handler that carries out a chosen
// command. On Windows the entries go into the real system menu; elsewhere the main window
// opens the same menu itself from a button at the left of its title banner, by a right
// click on the banner, or with Alt+Space.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

class QMenu;
class QPoint;
class QWidget;

// Command ids of the program's entries (1027 and 1031 are not used).
enum SystemMenuCommand : int {
    cmdAbout = 1025,
    cmdHelpChm = 1026,
    cmdFont = 1028,
    cmdHelpWeb = 1029,
    cmdSettings = 1030,
    cmdHelpFile = 1032,
    cmdCopyAllEntries = 1033,
    cmdExportEntries = 1034,
    cmdShowCounts = 1035,
    cmdSavePdf = 1036,
    cmdPrint = 1037,
};

// The standard window commands, numbered as Windows numbers them.
enum StandardSystemCommand : int {
    scMinimize = 0xF020,
    scMaximize = 0xF030,
    scClose = 0xF060,
    scRestore = 0xF120,
};

// One row of the entry table: the token that asks for it, its text and its command id.
// An entry that begins a group of its own gets a separator before it.
struct SystemMenuEntry {
    QString token;
    QString text;
    int id = 0;
    bool separatorBefore = false;
};

// One item appended to the window menu: the separator (id 0, empty text) or an entry.
struct SystemMenuItem {
    int id = 0;
    QString text;
    bool separator = false;
    bool operator==(const SystemMenuItem& o) const {
        return id == o.id && text == o.text && separator == o.separator;
    }
};

// The entries, in the order in which they are appended: the six of the window's design, then
// the commands on the shown entries.
const QVector<SystemMenuEntry>& systemMenuTable();

// The token list with the letters A to Z (and no others) made lower-case.
QString lowerAscii(const QString& text);

// What a token list appends: always the separator, then each entry whose token occurs
// anywhere in the lower-cased list, in table order, with a separator before the first one of a
// group that asks for it. Separators in the list mean nothing.
QVector<SystemMenuItem> systemMenuItems(const QString& tokenList);

// One flag per entry: true once the entry has been appended; a command runs only then.
struct SystemMenuFlags {
    bool aboutEntry = false;
    bool helpChmEntry = false;
    bool helpFileEntry = false;
    bool helpWebEntry = false;
    bool fontEntry = false;
    bool settingsEntry = false;
    bool copyAllEntry = false;
    bool exportEntry = false;
    bool countsEntry = false;
    bool pdfEntry = false;
    bool printEntry = false;
};

// What the program's commands do. The defaults show aboutBox and settingsWindow modally, open
// the help documents with openDocument, ignoring its result, copy or export the main window's
// shown entries, save them as PDF or print them, and trigger the main window's action
// "countsAction" (its counts window).
struct SystemMenuActions {
    std::function<void()> showAbout;
    std::function<void()> showSettings;
    std::function<void(const QString& path)> openChmHelp;
    std::function<void(const QString& path)> openHtmlHelp;
    std::function<void(const QString& address)> openWebHelp;
    std::function<void()> copyAllEntries;
    std::function<void()> exportEntries;
    std::function<void()> savePdf;
    std::function<void()> print;
    std::function<void()> showCounts;
    // The standard commands (restore, minimize, maximize, close) on the window.
    std::function<void(QWidget* window, int command)> standardCommand;
};
SystemMenuActions defaultSystemMenuActions();

// The help documents the commands open, in the data folder.
QString chmHelpPath();  // <data folder>Kalibrix.chm
QString htmlHelpPath(); // <data folder>help<separator>Kalibrix.htm

// The state of one window's system menu: the window, the appended items and the flags.
class SystemMenu {
public:
    explicit SystemMenu(SystemMenuActions actions = defaultSystemMenuActions());

    // Appends the separator and the entries the token list asks for and sets their flags.
    // Only the first call does anything: the menu is set up once for the window's lifetime.
    void install(QWidget* window, const QString& tokenList);

    // Carries out a program command whose entry has been appended; any other id (a standard
    // command, an id whose flag is false, an unknown id) does nothing here. Returns whether
    // a command ran. A modal window shown here has closed when this returns.
    bool runProgramCommand(int id);

    // The one system-command handler: the program command (if any), then the default
    // handling that every system command gets (the standard commands act on the window).
    void handleCommand(int id);

    bool installed() const { return installed_; }
    QWidget* window() const { return window_; }
    const SystemMenuFlags& flags() const { return flags_; }
    const QVector<SystemMenuItem>& items() const { return items_; }

private:
    SystemMenuActions actions_;
    QWidget* window_ = nullptr;
    bool installed_ = false;
    SystemMenuFlags flags_;
    QVector<SystemMenuItem> items_;
};

// The main window's system menu (one for the program).
SystemMenu& systemMenu();

// Sets up the main window's system menu from the token list: the one call, from the main
// window's creation, as its first step. The main window passes "about,settings".
void installSystemMenu(QWidget* mainWindow, const QString& tokenList);

// The handler for a command chosen in the main window's system menu.
void systemMenuCommand(int id);

// Builds the window menu that the main window opens itself: Restore, Minimize, Maximize,
// Close, then the items of the system menu. Each action's data is its command id.
QMenu* buildWindowMenu(const SystemMenu& menu, QWidget* parent);

// Opens the window menu at a global position and hands the chosen command to the handler.
void execWindowMenu(SystemMenu& menu, const QPoint& globalPos);

// Gives the main window's title banner the way to open its window menu: a menu button
// ("WindowMenuButton") at the banner's left, kept vertically centred, a right click on the
// banner, and F10 or Alt+Space in the banner's window. Call after installSystemMenu. Where the
// window system shows the real system menu (Windows), it adds nothing.
void attachWindowMenu(QWidget* banner);

// Per operating system: puts the items into the window's real system menu and routes the
// window system's system commands to the program (nothing where there is no such menu).
void installPlatformSystemMenu(QWidget* window, const QVector<SystemMenuItem>& items);
