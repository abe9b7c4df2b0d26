// The about box's layout box whose children may stick out of it.
#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

// A layout box placed by its Position and design size whose children are placed relative to
// its Position and may stick out of it on every side by up to kOverhang pixels without being
// cut off. The box itself draws nothing.
class OverhangLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverhang = 60;

    OverhangLayout(QWidget* parent, QPointF position, QSize size);

    QPointF Position() const { return FPosition; }
    void setPosition(QPointF position);
    void setPositionY(qreal y) { setPosition(QPointF(FPosition.x(), y)); }
    QSize DesignSize() const { return FSize; }

    // Places a child at (x, y) relative to Position with the given size.
    void place(QWidget* child, int x, int y, int width, int height);

private:
    QPointF FPosition;
    QSize FSize;
};
