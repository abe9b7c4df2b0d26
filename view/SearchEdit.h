// The filter box: a line edit with a prompt text, a find button and a clear button (shown
// only while the box holds text). It reports the released key and the two buttons; what
// they do is up to the window.
#pragma once

#include <QLineEdit>

class QAction;

class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    // The key code of Enter, as reported by keyReleased.
    static constexpr int kEnterKey = 13;

    explicit SearchEdit(QWidget* parent = nullptr);

    QAction* findAction() const { return find_; }
    QAction* clearAction() const { return clear_; }

    // The code keyReleased reports for a Qt key: 13 for Return and Enter, the Qt key otherwise.
    static int keyCode(int qtKey);

signals:
    void keyReleased(int key);
    void findClicked();
    void clearClicked();

protected:
    // Escape in a box that holds text is its clear button.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Gives the buttons the line edit made for an action a description for screen readers.
    void describeButtons(QAction* action, const QString& description);

    QAction* find_;
    QAction* clear_;
};
