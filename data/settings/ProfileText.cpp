#include "data/settings/ProfileText.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The name of a section header line ("[name]"), or false for any other line.
bool sectionName(const QString& line, QString& name) {
    const QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    name = text.mid(1, close - 1).trimmed();
    return true;
}

// A key line: the name before the first "=" (or the whole line), the value after it.
bool keyEntry(const QString& line, QString& name, QString& value) {
    const QString text = line.trimmed();
    if (text.isEmpty())
        return false;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    name = eq < 0 ? text : text.left(eq).trimmed();
    value = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ProfileText::ProfileText(const QString& text) {
    // CR LF, a lone LF and a lone CR each end a line, as for the Windows profile functions.
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        if (end == size) {
            lines_.push_back({text.mid(start), QString()});
            break;
        }
        const bool crlf =
            text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n');
        const qsizetype endLength = crlf ? 2 : 1;
        lines_.push_back({text.mid(start, end - start), text.mid(end, endLength)});
        start = end + endLength;
    }
}

int ProfileText::findSection(const QString& section) const {
    QString name;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        if (sectionName(lines_[i].content, name) && sameName(name, section))
            return i;
    }
    return -1;
}

int ProfileText::sectionEnd(int header) const {
    QString name;
    int i = header + 1;
    while (i < static_cast<int>(lines_.size()) && !sectionName(lines_[i].content, name))
        ++i;
    return i;
}

int ProfileText::findKey(int header, const QString& key) const {
    const int end = sectionEnd(header);
    QString name, value;
    for (int i = header + 1; i < end; ++i) {
        if (keyEntry(lines_[i].content, name, value) && sameName(name, key))
            return i;
    }
    return -1;
}

bool ProfileText::find(const QString& section, const QString& key, QString& value) const {
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int line = findKey(header, key);
    if (line < 0)
        return false;
    QString name;
    return keyEntry(lines_[line].content, name, value);
}

void ProfileText::terminate(qsizetype line) {
    if (line >= 0 && lines_[line].ending.isEmpty())
        lines_[line].ending = kLineEnd;
}

void ProfileText::set(const QString& section, const QString& key, const QString& value) {
    const int header = findSection(section);
    if (header < 0) {
        terminate(static_cast<int>(lines_.size()) - 1);
        lines_.push_back({QLatin1Char('[') + section + QLatin1Char(']'), kLineEnd});
        lines_.push_back({key + QLatin1Char('=') + value, kLineEnd});
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        // Keep the key as it is spelt in the file, with whatever precedes the "=".
        ProfileLine& entry = lines_[line];
        const qsizetype eq = entry.content.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry.content : entry.content.left(eq);
        entry.content = name + QLatin1Char('=') + value;
        terminate(line);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay.
    qsizetype last = sectionEnd(header) - 1;
    while (last > header && lines_[last].content.trimmed().isEmpty())
        --last;
    terminate(last);
    lines_.insert(last + 1, {key + QLatin1Char('=') + value, kLineEnd});
}

QString ProfileText::toString() const {
    QString text;
    for (const ProfileLine& line : lines_)
        text += line.content + line.ending;
    return text;
}
