// The about box's picture: a ring of stars, and the control that shows it turned.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A square picture of twelve yellow five-pointed stars in a ring on black.
QImage starRingPicture(int size);

// Shows the star ring scaled into its rectangle, turned about its centre by rotationAngle
// degrees. Takes no mouse input.
class StarRingImage : public QWidget {
    Q_OBJECT
public:
    explicit StarRingImage(QWidget* parent = nullptr);

    qreal rotationAngle() const { return rotationAngle_; }
    void setRotationAngle(qreal degrees);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QPixmap scaled_;
    qreal rotationAngle_ = 0;
};
