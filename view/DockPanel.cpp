/*
 * Lays out child widgets from a recorded list of placements. place and anchor add to the list and
 * arrange at once, and each resize runs arrange again, so the order of the calls decides who gets
 * space first.
 */
#include "view/DockPanel.h"

DockPanel::DockPanel(QWidget* parent) : QWidget(parent) {}

void DockPanel::place(QWidget* child, Align align, const QRect& design) {
    child->setParent(this);
    placements_.append({child, align, design, QMargins()});
    arrange();
}

void DockPanel::anchor(QWidget* child, const QMargins& margins) {
    child->setParent(this);
    placements_.append({child, Align::Anchored, QRect(), margins});
    arrange();
}

// In an 800x600 panel, a Top child 50 high and then a Left child 200 wide leave 600x550 at (200,
// 50). Only these two shrink `rest`.
void DockPanel::arrange() {
    QRect rest = rect();
    for (const Placement& p : placements_) {
        switch (p.align) {
        case Align::Top:
            p.child->setGeometry(rest.x(), rest.y(), rest.width(), p.design.height());
            rest.setTop(rest.top() + p.design.height());
            break;
        case Align::Left:
            p.child->setGeometry(rest.x(), rest.y(), p.design.width(), rest.height());
            rest.setLeft(rest.left() + p.design.width());
            break;
        case Align::Client:
            p.child->setGeometry(rest);
            break;
        case Align::Center: {
            QRect centred(QPoint(), p.design.size());
            centred.moveCenter(rest.center());
            p.child->setGeometry(centred);
            break;
        }
        case Align::None:
            p.child->setGeometry(p.design);
            break;
        case Align::Anchored: {
            QRect anchored = rect().marginsRemoved(p.margins);
            // Margins wider than the panel would give a negative size; it is held at zero.
            anchored.setSize(anchored.size().expandedTo(QSize(0, 0)));
            p.child->setGeometry(anchored);
            break;
        }
        }
    }
}

void DockPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}
