/*
 * Lets the user pick one existing file, with the offered file kinds derived from a description and
 * one or more extensions. open_file_dialog has build_open_dialog_filter compose a "name|pattern"
 * text, and qt_name_filters converts that into the form QFileDialog reads. The prepared dialog
 * then goes to the replaceable runner, or to run_modal when none is set. The runner is shared by
 * the whole process, and the caller's result changes only after a confirmed pick.
 */
#include "dialogs/MyFileOpsFMX.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kAllFiles = QStringLiteral("All Files (*.*)|*.*");

// Zero is deliberately not blank here; split_comma_text cuts its input at the first zero before
// scanning.
bool is_blank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// Removes the first "." of the text, wherever it stands.
QString without_first_dot(QString text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text.remove(dot, 1);
    return text;
}

bool has_wildcard(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

// Characters that QFileDialog accepts inside the parentheses of a name filter; any other
// character would make it read the whole filter text as patterns.
bool is_qt_pattern_char(QChar c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    // A blank is not in this set because Qt separates patterns with it.
    return QStringLiteral("_.,*?+;#-[]@{}/!<>$%&=^~:|").contains(c);
}

QString qt_pattern(const QString& pattern) {
    // In Qt "*.*" would demand a dot in the name, while in the filter text it stands for every
    // file.
    if (pattern == u"*.*")
        return QStringLiteral("*");
    QString out;
    out.reserve(pattern.size());
    for (const QChar c : pattern)
        out += is_qt_pattern_char(c) ? c : QChar(u'?');
    return out;
}

bool run_modal(QFileDialog& dialog, QString& picked) {
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    // Qt reports paths with forward slashes; callers get the platform's separators.
    picked = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
    return true;
}

FileDialogRunner& current_runner() {
    // A default-constructed runner is empty and tests false, which makes open_file_dialog use
    // run_modal.
    static FileDialogRunner runner;
    return runner;
}

} // namespace

QStringList split_comma_text(const QString& input) {
    // A zero character ends the text, as it ends a zero-terminated one.
    const QString text = input.left(input.indexOf(QChar(u'\0')));
    // The cut at a zero also keeps the loop below moving: a zero is neither blank nor part of an
    // unquoted entry, so i would stay on it forever.
    const qsizetype n = text.size();
    QStringList entries;
    qsizetype i = 0;
    while (i < n && is_blank(text[i]))
        ++i;
    while (i < n) {
        QString entry;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Inside quotes a doubled quote yields one quote and the entry goes on; a
                    // single one closes it. A missing closing quote lets the entry run to the end
                    // of the text.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        } else {
            const qsizetype start = i;
            // At a comma this takes nothing and yields an empty entry, so "a,,b" gives "a", "" and
            // "b".
            while (i < n && text[i].unicode() > u' ' && text[i] != u',')
                ++i;
            entry = text.mid(start, i - start);
        }
        entries << entry;
        while (i < n && is_blank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            // A comma as the very last character adds an empty entry here, since the outer loop
            // ends before it could read one: "a," gives "a" and "".
            if (i + 1 == n)
                entries << QString();
            do {
                ++i;
            } while (i < n && is_blank(text[i]));
        }
    }
    return entries;
}

OpenDialogFilter build_open_dialog_filter(const QString& description, const QString& extensions) {
    const QString exts = extensions.isEmpty() ? QStringLiteral("*") : extensions;
    if (description.isEmpty())
        return {kAllFiles, exts};

    if (exts.contains(u',')) {
        // For "Access" and ".mdb,.accdb" the loop writes "Access Files (*.mdb)|*.mdb|Access Files
        // (*.accdb)|*.accdb|" before the all-files pair. The default extension keeps its dot,
        // ".mdb"; QFileDialog drops a leading dot from a suffix.
        const QStringList entries = split_comma_text(exts);
        QString filter;
        for (const QString& entry : entries) {
            const QString ext = without_first_dot(entry);
            filter += description + QStringLiteral(" Files (*.") + ext + QStringLiteral(")|*.") +
                      ext + u'|';
        }
        filter += kAllFiles;
        return {filter, entries.value(0)};
    }

    const QString ext = without_first_dot(exts);
    return {description + QStringLiteral(" Files (*.") + ext + QStringLiteral(")|*.") + ext + u'|' +
                kAllFiles,
            ext};
}

QStringList qt_name_filters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are read in pairs, and a last part without a partner is ignored. "Access Files
    // (*.mdb)|*.mdb" becomes "Access Files (*.mdb) (*.mdb)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << qt_pattern(pattern);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

void set_file_dialog_runner(FileDialogRunner runner) {
    current_runner() = std::move(runner);
}

void open_file_dialog(const QString& title, const QString& description, const QString& extensions,
                      const QString& initial_folder, QString& result) {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The shown names already carry their patterns; the dialog's own copy stays hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);

    const OpenDialogFilter built = build_open_dialog_filter(description, extensions);
    const QStringList filters = qt_name_filters(built.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    // A wildcard is no extension a typed name could be completed with.
    if (!has_wildcard(built.default_ext))
        dialog.setDefaultSuffix(built.default_ext);
    if (!initial_folder.isEmpty())
        dialog.setDirectory(initial_folder);

    QString picked;
    const FileDialogRunner& runner = current_runner();
    const bool confirmed = runner ? runner(dialog, picked) : run_modal(dialog, picked);
    // On a cancel or an empty pick, result keeps the value the caller passed in.
    if (confirmed && !picked.isEmpty())
        result = picked;
}
