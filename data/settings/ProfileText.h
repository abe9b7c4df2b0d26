// An INI file's text as lines, each keeping its own line end, so that every line a write does
// not touch goes back to the file exactly as it came.
#pragma once

#include <QString>
#include <QVector>

struct ProfileLine {
    QString content;
    QString ending; // "\r\n", "\n", "\r", or empty for a last line without one
};

class ProfileText {
public:
    explicit ProfileText(const QString& text);

    // The value of the first matching key in the first matching section, before quotes are
    // removed; false when the section or key is missing.
    bool find(const QString& section, const QString& key, QString& value) const;

    // Sets the key: in place, else at the end of its section, else in a new section at the end.
    void set(const QString& section, const QString& key, const QString& value);

    QString toString() const;

private:
    int findSection(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(int header, const QString& key) const;
    void terminate(qsizetype line);

    QVector<ProfileLine> lines_;
};
