// The about box's layout box whose children may stick out of it.
#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

// A layout box placed by its position and design size whose children are placed relative to
// its position and may stick out of it on every side by up to kOverhang pixels without being
// cut off. The box itself draws nothing.
class OverhangLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverhang = 60;

    OverhangLayout(QWidget* parent, QPointF position, QSize size);

    QPointF position() const { return position_; }
    void setPosition(QPointF position);
    void setPositionY(qreal y) { setPosition(QPointF(position_.x(), y)); }
    QSize designSize() const { return designSize_; }

    // Places a child at (x, y) relative to position with the given size.
    void place(QWidget* child, int x, int y, int width, int height);

private:
    QPointF position_;
    QSize designSize_;
};
