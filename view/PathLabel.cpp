/*
 * Draws a path through elidedPath(), which takes pixels from the folders first and from the name
 * only when not even an ellipsis fits before it. The Ignored horizontal policy lets a layout make
 * the label narrower than sizeHint() asks, and paintEvent() shortens the text for the width it
 * then has.
 */
#include "view/PathLabel.h"

#include <QFontMetrics>
#include <QPainter>

QString elidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator cut is -1, so the name is the whole path.
    const QString name = path.mid(cut + 1);
    // The separator stays with the name: at width 200, with "/a.txt" 40 wide, the folders get 160.
    const int folderWidth = width - metrics.horizontalAdvance(path.mid(cut));
    const QString ellipsis(QChar(0x2026));
    if (cut < 0 || folderWidth < metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(name, Qt::ElideRight, width);
    return metrics.elidedText(path.left(cut), Qt::ElideMiddle, folderWidth) + path.mid(cut);
}

PathLabel::PathLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setToolTip(text);
    updateGeometry();
    update();
}

QString PathLabel::shownText() const {
    return elidedPath(text_, fontMetrics(), contentsRect().width());
}

QSize PathLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text_), fontMetrics().height()) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void PathLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
