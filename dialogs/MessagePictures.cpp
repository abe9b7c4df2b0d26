/*
 * Draws three square icons at run time. Each public function hands drawPicture a lambda holding
 * its shapes, and drawPicture supplies a transparent pixmap and a painter scaled so that
 * coordinates 0 to 100 span the requested side. The shapes therefore stay the same for any size or
 * screen density. Later shapes cover earlier ones, so the background is painted first and the sign
 * on it last.
 */
#include "dialogs/MessagePictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

// A transparent pixmap sharp on the screen's pixel density, painted in a 100 x 100 space.
template <typename Paint> QPixmap drawPicture(int side, Paint paint) {
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // The side counts logical pixels: 50 at a ratio of 2 allocates 100 x 100 device pixels but
    // still lays out as 50 x 50.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 100.0, side / 100.0);
    paint(painter);
    return pixmap;
}

void drawCenteredGlyph(QPainter& painter, const QRectF& box, const QString& glyph, int pixels,
                       const QColor& color) {
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph);
}

} // namespace

QPixmap warningPicture(int side) {
    return drawPicture(side, [](QPainter& painter) {
        QPainterPath triangle;
        triangle.moveTo(50, 6);
        triangle.lineTo(96, 90);
        triangle.lineTo(4, 90);
        triangle.closeSubpath();
        painter.setPen(
            QPen(QColor(0x5a, 0x45, 0x00), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0xff, 0xd2, 0x00));
        painter.drawPath(triangle);
        // The exclamation mark: a tapering bar and a dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPolygon(QPolygonF({{44, 32}, {56, 32}, {53, 68}, {47, 68}}));
        painter.drawEllipse(QPointF(50, 79), 5.5, 5.5);
    });
}

QPixmap stopPicture(int side) {
    return drawPicture(side, [](QPainter& painter) {
        QPolygonF octagon;
        for (int corner = 0; corner < 8; ++corner) {
            const qreal angle = qDegreesToRadians(22.5 + 45.0 * corner);
            // Starting at 22.5 degrees gives the octagon flat top and bottom edges; the first
            // corner lies near (93.4, 68).
            octagon << QPointF(50 + 47 * qCos(angle), 50 + 47 * qSin(angle));
        }
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(QColor(0xd0, 0x10, 0x10));
        painter.drawPolygon(octagon);
        // A raised hand: palm, four fingers and a thumb, in white.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(33, 46, 34, 32), 9, 9);
        // The fingers end at 58, 52, 54 and 60, below the palm's top at 46, so they merge with it.
        const qreal fingerTops[4] = {26, 20, 22, 28};
        for (int finger = 0; finger < 4; ++finger)
            painter.drawRoundedRect(QRectF(34 + finger * 8.2, fingerTops[finger], 7, 32), 3.5, 3.5);
        // The shifted and turned coordinates apply to the thumb alone; its lower end sits on the
        // palm's left edge and it leans left.
        painter.save();
        painter.translate(33, 62);
        painter.rotate(-35);
        painter.drawRoundedRect(QRectF(-4, -22, 8, 24), 4, 4);
        painter.restore();
    });
}

QPixmap questionPicture(int side) {
    return drawPicture(side, [](QPainter& painter) {
        QRadialGradient shade(QPointF(38, 34), 62);
        shade.setColorAt(0, QColor(0x5c, 0xa8, 0xff));
        shade.setColorAt(1, QColor(0x0b, 0x4f, 0xb8));
        painter.setPen(QPen(QColor(0x06, 0x30, 0x70), 3));
        painter.setBrush(shade);
        painter.drawEllipse(QPointF(50, 50), 46, 46);
        drawCenteredGlyph(painter, QRectF(0, 0, 100, 100), QStringLiteral("?"), 66, Qt::white);
    });
}
