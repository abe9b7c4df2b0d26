/*
 * Builds the ring picture once, 800 pixels square, when the widget is created; each paint then
 * draws a scaled copy of it turned about the widget's centre. That picture stays unchanged as the
 * source for every scaling, while scaled_ is a cache in device pixels that a resize empties and
 * the next paint refills. Setting the angle only stores it and asks for a repaint, so turning
 * costs no rescaling.
 */
#include "dialogs/StarRingImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QPainterPath fivePointedStar(QPointF centre, qreal outerRadius) {
    // The inner radius of a regular five-pointed star.
    const qreal innerRadius = outerRadius * 0.381966;
    QPainterPath path;
    // Even steps give the outer tips and odd steps the notches, 36 degrees apart. With y growing
    // downwards, -90 puts the first tip straight up.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outerRadius : innerRadius;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point = centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QImage starRingPicture(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xCC, 0x00));
    const QPointF centre(size / 2.0, size / 2.0);
    // The ring fits the about box's client area once the picture is scaled to 480 pixels.
    const qreal ringRadius = size * 0.24;
    const qreal starRadius = size * 0.045;
    for (int i = 0; i < 12; ++i) {
        const qreal angle = qDegreesToRadians(30.0 * i);
        const QPointF at = centre + QPointF(ringRadius * qCos(angle), ringRadius * qSin(angle));
        painter.drawPath(fivePointedStar(at, starRadius));
    }
    return image;
}

StarRingImage::StarRingImage(QWidget* parent) : QWidget(parent), picture_(starRingPicture(800)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StarRingImage::setRotationAngle(qreal degrees) {
    if (qFuzzyCompare(degrees, rotationAngle_))
        return;
    rotationAngle_ = degrees;
    update();
}

void StarRingImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaled_ = QPixmap();
}

void StarRingImage::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // Device pixels keep the picture sharp: a 100 by 100 widget at ratio 1.5 needs 150 by 150. A
    // changed ratio changes this size too, so it also renews the cache.
    const QSize pixels = size() * ratio;
    // Scaled once per size; each frame only turns it.
    if (scaled_.isNull() || scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(
            picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(rotationAngle_);
    painter.drawPixmap(QPointF(-width() / 2.0, -height() / 2.0), scaled_);
}
