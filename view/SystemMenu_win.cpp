// Windows: the entries go into the main window's real system menu, and WM_SYSCOMMAND is
// taken through a native event filter; the default handling then goes on as usual.
#include "view/SystemMenu.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <windows.h>

namespace {

class SysCommandFilter : public QAbstractNativeEventFilter {
public:
    explicit SysCommandFilter(HWND window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != window_ || msg->message != WM_SYSCOMMAND)
            return false;
        // Every entry's id arrives whole, the shown-entries commands (1033, 1034) as well as
        // About... and Settings; run_program_command runs those whose flag is set.
        const int id = static_cast<int>(msg->wParam);
        // The command (perhaps a modal window) runs once this message has been handled.
        QTimer::singleShot(0, qApp, [id] { system_menu().run_program_command(id); });
        return false;
    }

private:
    HWND window_;
};

} // namespace

void install_platform_system_menu(QWidget* window, const QVector<SystemMenuItem>& items) {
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
    static std::unique_ptr<SysCommandFilter> filter;
    filter = std::make_unique<SysCommandFilter>(hwnd);
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
}

// The window system shows the real system menu; the banner needs nothing.
void attach_window_menu(QWidget*) {}
