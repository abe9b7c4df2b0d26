// A one-line label for a file's path: what does not fit is left out of the folders' middle
// ("…"), so that the start of the path and the file's name stay readable; the whole path is
// its tooltip. Its text never makes the window wider.
#pragma once

#include <QWidget>

class QFontMetrics;

class PathLabel : public QWidget {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as it is drawn at the label's width now.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// `path` shortened to `width` pixels: the folders' middle left out first, then the end of
// the file's name.
QString elidedPath(const QString& path, const QFontMetrics& metrics, int width);
