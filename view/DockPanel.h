// A container that places its children the way the window's design gives them: docked to
// its top or left edge (taking that strip from what is left), filling what is left, centred
// in what is left, at a fixed place, or anchored to all four sides at fixed margins so that
// the child grows and shrinks with the container. Children are placed in the order added.
#pragma once

#include <QMargins>
#include <QRect>
#include <QVector>
#include <QWidget>

class DockPanel : public QWidget {
    Q_OBJECT
public:
    enum class Align { Top, Left, Client, Center, None, Anchored };

    explicit DockPanel(QWidget* parent = nullptr);

    // Adds `child` (made a child of this container). `design` is the child's place and size
    // at design: only the height counts for Top, the width for Left, the size for Center,
    // all of it for None; Client ignores it. For Anchored use anchor().
    void place(QWidget* child, Align align, const QRect& design = QRect());
    // Adds `child` at fixed distances from the container's four sides.
    void anchor(QWidget* child, const QMargins& margins);

    // Places every child again for the current size.
    void arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QWidget* child;
        Align align;
        QRect design;
        QMargins margins;
    };
    QVector<Placement> placements_;
};
