// Fusion with the outlines the dark look needs: Fusion draws the frame of an unchecked check
// box or radio button, and its focus frames, in shades of the window colour, which on a
// near-black window hardly show. This style draws them in colours that stand out at 3:1 or
// better against the dark window.
#pragma once

#include <QColor>
#include <QProxyStyle>

class ContrastStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The outline of an unticked box or button, and the focus frame.
    static constexpr QRgb kIndicatorOutline = 0xffa0a0a0;
    static constexpr QRgb kFocusFrame = 0xff1ba1e2;

    // Takes ownership of `base` (Fusion).
    explicit ContrastStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
