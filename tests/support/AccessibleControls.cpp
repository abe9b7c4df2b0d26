/*
 * Walks the tree of accessible interfaces below a window, depth first, and turns each shown
 * control into a line of text. Both public functions use the same walk and the same line format,
 * so they look at the same controls; one keeps only those lacking a name or description. The
 * window itself is not reported, only what lies below it.
 */
#include "tests/support/AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaEnum>
#include <QWidget>

#include <functional>

namespace {

// The listed roles count even when they cannot take the focus at the moment, for example while
// disabled. Any other role counts only if it is focusable.
bool isControl(const QAccessibleInterface& iface) {
    switch (iface.role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::ButtonMenu:
    case QAccessible::PageTab:
        return true;
    default:
        return iface.state().focusable;
    }
}

// A role without a key in the enum gives an empty text.
QString roleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Calls visit for each shown control under root; a table's cells are left to the table.
void forEachControl(QAccessibleInterface* root,
                    const std::function<void(QAccessibleInterface&)>& visit) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // Skipping an invisible child also skips everything below it.
        if (!child || child->state().invisible)
            continue;
        // A control is still searched for further ones, so an editable field inside a combo box
        // gets its own line.
        if (isControl(*child))
            visit(*child);
        if (child->role() != QAccessible::Table)
            forEachControl(child, visit);
    }
}

QString nameOf(QAccessibleInterface& iface) {
    // An interface need not have a QObject behind it; the object name is then left empty.
    const QObject* object = iface.object();
    return roleName(iface.role()) + QLatin1Char(' ') + (object ? object->objectName() : QString()) +
           QStringLiteral(" '") + iface.text(QAccessible::Name) + QLatin1Char('\'');
}

} // namespace

QStringList unnamedControls(QWidget* window) {
    QStringList problems;
    forEachControl(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface& c) {
        // A name of blanks alone counts as missing. The description is checked only when there is
        // a name, so a control adds one line at most.
        if (c.text(QAccessible::Name).trimmed().isEmpty())
            problems << QStringLiteral("no name: ") + nameOf(c);
        else if (c.text(QAccessible::Description).trimmed().isEmpty())
            problems << QStringLiteral("no description: ") + nameOf(c);
    });
    return problems;
}

QStringList accessibleControls(QWidget* window) {
    QStringList controls;
    forEachControl(QAccessible::queryAccessibleInterface(window),
                   [&](QAccessibleInterface& c) { controls << nameOf(c); });
    return controls;
}
