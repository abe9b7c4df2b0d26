#include "view/GridMenuLook.h"

#include "dialogs/DarkStyle.h"

#include <QMenu>

namespace {

const QString kMenuLook =
    QStringLiteral("QMenu { background-color: #1e1e1e; color: #ffffff; border: 1px solid #808080;"
                   " padding: 3px 0px; }\n"
                   "QMenu::item { padding: 4px 24px 4px 20px; }\n"
                   "QMenu::item:selected:enabled { background-color: #1ba1e2; color: #ffffff; }\n"
                   "QMenu::item:disabled { color: #808080; }\n"
                   "QMenu::separator { height: 1px; background: #808080; margin: 3px 8px; }\n");

} // namespace

void styleGridMenu(QMenu* menu) {
    // On the dark palette the style's own frame and separator barely show, so they are drawn
    // in the grid's line grey.
    mainStyleBook()->applyTo(menu);
    menu->setStyleSheet(menu->styleSheet() + kMenuLook);
}
