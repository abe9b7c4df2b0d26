// The about box's building blocks: the star-ring picture and the control that turns it, the
// blur effect measured in blur amount, and a layout whose children may stick out of it.
#pragma once

#include <QGraphicsBlurEffect>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QWidget>

// A square picture of twelve yellow five-pointed stars in a ring on black.
QImage star_ring_picture(int size);

// Shows the star ring scaled into its rectangle, turned about its centre by RotationAngle
// degrees. Takes no mouse input.
class StarRingImage : public QWidget {
    Q_OBJECT
public:
    explicit StarRingImage(QWidget* parent = nullptr);

    qreal RotationAngle() const { return FRotationAngle; }
    void setRotationAngle(qreal degrees);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QPixmap scaled_;
    qreal FRotationAngle = 0;
};

// A Gaussian blur whose strength is given as a blur amount (0 = sharp).
class GaussianBlurEffect : public QGraphicsBlurEffect {
    Q_OBJECT
public:
    // Blur radius in pixels per unit of blur amount.
    static constexpr qreal kRadiusPerAmount = 3.0;

    explicit GaussianBlurEffect(QObject* parent = nullptr);
    qreal BlurAmount() const { return FBlurAmount; }
    void setBlurAmount(qreal amount);

private:
    qreal FBlurAmount = 0;
};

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
