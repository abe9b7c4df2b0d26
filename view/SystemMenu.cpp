#include "view/SystemMenu.h"

#include "data/identity/MyAppData.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/SettingsUnit.h"
#include "view/GridCopyExport.h"
#include "view/MyFileOpsFMX.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

const QVector<SystemMenuEntry>& system_menu_table() {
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
    };
    return table;
}

QString lower_ascii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

QVector<SystemMenuItem> system_menu_items(const QString& token_list) {
    QVector<SystemMenuItem> items{{0, QString(), true}};
    const QString list = lower_ascii(token_list);
    bool newGroup = false;
    for (const SystemMenuEntry& entry : system_menu_table()) {
        newGroup = newGroup || entry.separatorBefore;
        if (!list.contains(entry.token))
            continue;
        if (newGroup && !items.back().separator)
            items.push_back({0, QString(), true});
        newGroup = false;
        items.push_back({entry.id, entry.text, false});
    }
    return items;
}

QString chm_help_path() {
    return AppInfo.data_folder + QStringLiteral("Kalibrix") + QStringLiteral(".chm");
}

QString html_help_path() {
    return AppInfo.data_folder + QStringLiteral("help") + path_delim() +
           QStringLiteral("Kalibrix") + QStringLiteral(".htm");
}

namespace {

void standard_window_command(QWidget* window, int command) {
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

SystemMenuActions default_system_menu_actions() {
    SystemMenuActions actions;
    actions.show_about = [] {
        if (AboutBox)
            AboutBox->exec();
    };
    actions.show_settings = [] {
        if (SettingsForm)
            SettingsForm->exec();
    };
    // A help document that cannot be opened is not reported.
    actions.open_chm_help = [](const QString& path) {
        open_document(path);
    };
    actions.open_html_help = [](const QString& path) {
        open_document(path);
    };
    actions.open_web_help = [](const QString& address) {
        open_document(address);
    };
    actions.copy_all_entries = [] {
        if (GridCopyExport* commands = main_window_copy_export())
            guarded([commands] { commands->copyAllShownEntries(); });
    };
    actions.export_entries = [] {
        if (GridCopyExport* commands = main_window_copy_export())
            guarded([commands] { commands->exportShownEntries(); });
    };
    actions.standard_command = standard_window_command;
    return actions;
}

SystemMenu::SystemMenu(SystemMenuActions actions) : actions_(std::move(actions)) {}

void SystemMenu::install(QWidget* window, const QString& token_list) {
    if (installed_)
        return;
    installed_ = true;
    window_ = window;
    items_ = system_menu_items(token_list);
    for (const SystemMenuItem& item : items_) {
        switch (item.id) {
        case cmdAbout:
            flags_.about_entry = true;
            break;
        case cmdHelpChm:
            flags_.help_chm_entry = true;
            break;
        case cmdHelpFile:
            flags_.help_file_entry = true;
            break;
        case cmdHelpWeb:
            flags_.help_web_entry = true;
            break;
        case cmdFont:
            flags_.font_entry = true;
            break;
        case cmdSettings:
            flags_.settings_entry = true;
            break;
        case cmdCopyAllEntries:
            flags_.copy_all_entry = true;
            break;
        case cmdExportEntries:
            flags_.export_entry = true;
            break;
        default:
            break;
        }
    }
}

bool SystemMenu::run_program_command(int id) {
    const auto run = [](const auto& action, auto&&... args) {
        if (action)
            action(args...);
        return true;
    };
    switch (id) {
    case cmdAbout:
        return flags_.about_entry && run(actions_.show_about);
    case cmdHelpChm:
        return flags_.help_chm_entry && run(actions_.open_chm_help, chm_help_path());
    case cmdHelpFile:
        return flags_.help_file_entry && run(actions_.open_html_help, html_help_path());
    case cmdHelpWeb:
        return flags_.help_web_entry && run(actions_.open_web_help, QString());
    case cmdSettings:
        return flags_.settings_entry && run(actions_.show_settings);
    case cmdCopyAllEntries:
        return flags_.copy_all_entry && run(actions_.copy_all_entries);
    case cmdExportEntries:
        return flags_.export_entry && run(actions_.export_entries);
    default:
        // "Install Font" (1028) has no command of its own.
        return false;
    }
}

void SystemMenu::handle_command(int id) {
    run_program_command(id);
    if (window_ && actions_.standard_command)
        actions_.standard_command(window_, id);
}

SystemMenu& system_menu() {
    static SystemMenu menu;
    return menu;
}

void install_system_menu(QWidget* main_window, const QString& token_list) {
    SystemMenu& menu = system_menu();
    if (menu.installed())
        return;
    menu.install(main_window, token_list);
    install_platform_system_menu(main_window, menu.items());
}

void system_menu_command(int id) {
    system_menu().handle_command(id);
}

QMenu* build_window_menu(const SystemMenu& menu, QWidget* parent) {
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

void exec_window_menu(SystemMenu& menu, const QPoint& global_pos) {
    QPointer<QMenu> popup = build_window_menu(menu, menu.window());
    QAction* chosen = popup->exec(global_pos);
    const int id = chosen ? chosen->data().toInt() : 0;
    delete popup.data();
    if (id != 0)
        menu.handle_command(id);
}
