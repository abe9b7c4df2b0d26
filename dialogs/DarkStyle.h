// The program's dark look (the "MetroBlack" style of the main window): the Fusion style,
// a dark palette and a small style sheet. Windows that wear the main window's style take
// its style book and apply it to themselves.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

class QStyle;
class QWidget;

// A named style that windows can share. The main window owns one as its child "styleBook".
class StyleBook : public QObject {
    Q_OBJECT
public:
    explicit StyleBook(QObject* parent = nullptr);

    // "MetroBlack".
    QString styleName() const;
    QPalette palette() const;
    QString styleSheet() const;
    // Gives the widget and its present children this look: Fusion, palette, style sheet.
    void applyTo(QWidget* widget) const;
};

// The dark palette: black and near-black backgrounds, light text, a blue highlight.
QPalette darkPalette();
// The few rules the palette cannot express (button borders, focus frame). It sets no text
// colours, so colours a window gives its own labels stay as they are.
QString darkStyleSheet();
// The shared Fusion style object, with outlines that show on the dark palette (owned by the
// application object).
QStyle* fusionStyle();
// Applies the dark look to a window without a style book.
void applyDarkStyle(QWidget* widget);
// The main window's style book: the StyleBook named "styleBook" of the top-level window
// named "mainWindow" (or of any top-level window when none has that name); without a main
// window, a shared default book owned by the application object. Never null while a
// QApplication exists.
StyleBook* mainStyleBook();
