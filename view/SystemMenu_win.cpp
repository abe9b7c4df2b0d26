// Windows: the entries go into the main window's real system menu. The menu sends WM_SYSCOMMAND
// straight to the window procedure, past the message loop and Qt's application-wide native
// filters, so the window is subclassed to see it; the default handling then goes on as usual.
// Alt+Space is taken from Qt too (see below), so the keyboard's menu reaches the same place.
#include "view/SystemMenu.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <windows.h>

#include <commctrl.h>

namespace {

constexpr UINT_PTR kSubclassId = 0x4b56; // any id unique to this procedure

LRESULT CALLBACK sysCommandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_SYSCOMMAND) {
        // Every entry's id arrives whole, the shown-entries commands (1033, 1034) as well as
        // About... and Settings; runProgramCommand runs those whose flag is set.
        const int id = static_cast<int>(wParam);
        // The command (perhaps a modal window) runs once this message has been handled, not
        // inside the menu's own loop.
        QTimer::singleShot(0, qApp, [id] { systemMenu().runProgramCommand(id); });
    } else if ((message == WM_SYSKEYDOWN && wParam == VK_SPACE) ||
               (message == WM_SYSCHAR && wParam == L' ')) {
        // Qt answers Alt+Space by tracking the system menu itself and handing the choice
        // straight to its own window procedure, past this one, so About... and Settings would
        // do nothing. The system's own handling opens the menu from the key's character and
        // posts the choice as WM_SYSCOMMAND, which comes here.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, sysCommandProc, kSubclassId);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

void installPlatformSystemMenu(QWidget* window, const QVector<SystemMenuItem>& items) {
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    for (const SystemMenuItem& item : items) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, L"");
        } else {
            const std::wstring text = item.text.toStdWString();
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), text.c_str());
        }
    }
    SetWindowSubclass(hwnd, sysCommandProc, kSubclassId, 0);
}

// The window system shows the real system menu; the banner needs nothing.
void attachWindowMenu(QWidget*) {}
