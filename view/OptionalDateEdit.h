// A date box that may be empty: it then shows its prompt ("From", "To") and its date() is
// the minimum date; optionalDate() is invalid. Delete or Backspace empties it, and its
// calendar opens on the current month while it is empty.
#pragma once

#include <QDateEdit>

class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(const QString& prompt, QWidget* parent = nullptr);

    // The date shown; invalid while the box is empty.
    QDate optionalDate() const;
    void setOptionalDate(const QDate& date);
    void clearDate() { setOptionalDate(QDate()); }

signals:
    // The date shown changed, to a date or to none.
    void optionalDateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
