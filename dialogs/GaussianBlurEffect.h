// The about box's blur, its strength given as a blur amount.
#pragma once

#include <QGraphicsBlurEffect>

// A Gaussian blur whose strength is given as a blur amount (0 = sharp).
class GaussianBlurEffect : public QGraphicsBlurEffect {
    Q_OBJECT
public:
    // Blur radius in pixels per unit of blur amount.
    static constexpr qreal kRadiusPerAmount = 3.0;

    explicit GaussianBlurEffect(QObject* parent = nullptr);
    qreal blurAmount() const { return blurAmount_; }
    void setBlurAmount(qreal amount);

private:
    qreal blurAmount_ = 0;
};
