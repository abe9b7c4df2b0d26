// The dark look's outlines: what marks an unticked box, a radio button and a focus frame must
// stand out against the dark window (WCAG contrast 3:1 or better).
#include "dialogs/DarkStyle.h"

#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>
#include <QtTest>

#include <cmath>

namespace {

// Gives relative luminance from 0 (black) to 1 (white). The channels are made linear before they
// are weighted, so a half-bright grey of 0.5 comes out near 0.21, not 0.5. Alpha plays no part.
double luminance(QColor c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter. Equal colours give 1, and black against white
// gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast against `background` of any pixel in `area` of `image`.
double bestContrast(const QImage& image, const QRect& area, QColor background) {
    // 1.0 is the lowest contrast there can be, so an empty area yields 1.0 and fails the 3.0
    // limit.
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

} // namespace

class TestDarkStyle : public QObject {
    Q_OBJECT

private slots:
    void unTickedIndicatorsShow_data() {
        QTest::addColumn<bool>("radio");
        QTest::newRow("check box") << false;
        QTest::newRow("radio button") << true;
    }
    void unTickedIndicatorsShow() {
        QFETCH(bool, radio);
        QWidget window;
        window.resize(200, 60);
        QAbstractButton* button = radio ? static_cast<QAbstractButton*>(new QRadioButton(&window))
                                        : new QCheckBox(&window);
        button->setText(QStringLiteral("Auto Refresh"));
        button->setGeometry(10, 10, 150, 24);
        applyDarkStyle(&window);
        const QImage image = window.grab().toImage();
        const QColor background = darkPalette().color(QPalette::Window);
        // This pixel lies outside the button, which starts at (10, 10). It proves the window is
        // painted in the colour that the contrast is measured against.
        QCOMPARE(image.pixelColor(2, 2), background);

        QStyleOptionButton option;
        option.initFrom(button);
        const QRect indicator = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
            button);
        QVERIFY(!indicator.isEmpty());
        // The indicator's rectangle is in the button's own coordinates, while the image shows the
        // whole window, so it is moved by (10, 10) first.
        const double seen = bestContrast(image, indicator.translated(button->pos()), background);
        QVERIFY2(seen >= 3.0, qPrintable(QString::number(seen)));
    }

    void focusFrameShows() {
        QWidget widget;
        applyDarkStyle(&widget);
        const QColor background = darkPalette().color(QPalette::Window);
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(background);
        QStyleOptionFocusRect option;
        option.rect = QRect(2, 2, 30, 14);
        option.palette = darkPalette();
        // Qt styles may leave the focus frame out unless the focus came from the keyboard, hence
        // the second flag.
        option.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        {
            // The block ends the painter before the pixels are read.
            QPainter painter(&image);
            widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
        }
        const double seen = bestContrast(image, option.rect, background);
        QVERIFY2(seen >= 3.0, qPrintable(QString::number(seen)));
    }
};

QTEST_MAIN(TestDarkStyle)
#include "tst_dark_style.moc"
