// Where the window manager owns the system menu, applications cannot add to it, so the
// main window opens the same menu itself from its title banner.
#include "view/SystemMenu.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

namespace {

constexpr int kButtonSize = 36;
constexpr int kButtonMargin = 8;

// Three short bars, light on the dark banner.
QIcon windowMenuIcon() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
    for (int y : {4, 9, 14})
        painter.drawRoundedRect(QRectF(2, y, 16, 2.5), 1, 1);
    return QIcon(pixmap);
}

// Keeps the button at the banner's left, vertically centred, and opens the menu on a right
// click anywhere on the banner.
class BannerMenuFilter : public QObject {
public:
    BannerMenuFilter(QWidget* banner, QToolButton* button)
        : QObject(banner), banner_(banner), button_(button) {}

    void place() {
        button_->move(kButtonMargin, (banner_->height() - button_->height()) / 2);
        button_->raise();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == banner_) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
                place();
            else if (event->type() == QEvent::ContextMenu) {
                execWindowMenu(systemMenu(), static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* banner_;
    QToolButton* button_;
};

} // namespace

void installPlatformSystemMenu(QWidget* /*window*/, const QVector<SystemMenuItem>& /*items*/) {}

void attachWindowMenu(QWidget* banner) {
    auto* button = new QToolButton(banner);
    button->setObjectName(QStringLiteral("WindowMenuButton"));
    button->setIcon(windowMenuIcon());
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAutoRaise(true);
    // Reached by Tab like every other control; Space on it opens the menu.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(QStringLiteral("Window menu (F10 or Alt+Space)"));
    button->setAccessibleName(QStringLiteral("Window menu"));
    button->setAccessibleDescription(
        QStringLiteral("Settings, copy and export of the shown entries, About (F10)"));
    auto openMenu = [banner] {
        execWindowMenu(systemMenu(), banner->mapToGlobal(QPoint(0, banner->height())));
    };
    QObject::connect(button, &QToolButton::clicked, button, [button] {
        execWindowMenu(systemMenu(), button->mapToGlobal(QPoint(0, button->height())));
    });

    auto* filter = new BannerMenuFilter(banner, button);
    banner->installEventFilter(filter);
    filter->place();
    button->show();

    // Many window managers take Alt+Space for their own menu before the window sees it; F10
    // opens an application's main menu in the desktops' own programs.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_Space)}) {
        auto* shortcut = new QShortcut(key, banner->window());
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, banner, openMenu);
    }
}
