/*
 * Asks the user for one existing file and returns its path through a reference parameter. Both
 * openFileDialog overloads end in the longer one, which builds the filter text, converts it to
 * Qt's form, sets the starting folder or file and only then hands the dialog to the runner. A
 * custom runner thus receives a fully prepared dialog and can inspect it without showing it. The
 * text functions in between keep no state; the runner is the one thing that outlives a call.
 */
#include "dialogs/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kAllFiles = QStringLiteral("All Files (*.*)|*.*");

// Leaves out zero, which splitCommaText treats as the end of the text and not as a separator.
bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// Removes the first "." of the text, wherever it stands.
QString withoutFirstDot(QString text) {
    // Only one dot goes, so ".tar.gz" becomes "tar.gz" and still works after "*.".
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text.remove(dot, 1);
    return text;
}

bool hasWildcard(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

// Characters that QFileDialog accepts inside the parentheses of a name filter; any other
// character would make it read the whole filter text as patterns.
bool isQtPatternChar(QChar c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringLiteral("_.,*?+;#-[]@{}/!<>$%&=^~:|").contains(c);
}

QString qtPattern(const QString& pattern) {
    // Qt matches "*.*" only against names that contain a dot, so files without an extension would
    // disappear from the list.
    if (pattern == u"*.*")
        return QStringLiteral("*");
    QString out;
    out.reserve(pattern.size());
    for (const QChar c : pattern)
        out += isQtPatternChar(c) ? c : QChar(u'?');
    return out;
}

bool runModal(QFileDialog& dialog, QString& picked) {
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is in ExistingFile mode, so the first entry is the user's single choice.
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    picked = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
    return true;
}

// The function-local static is created on first use, so setFileDialogRunner works however early it
// is called.
FileDialogRunner& currentRunner() {
    static FileDialogRunner runner;
    return runner;
}

} // namespace

QStringList splitCommaText(const QString& input) {
    // A zero character ends the text, as it ends a zero-terminated one.
    const QString text = input.left(input.indexOf(QChar(u'\0')));
    // From here on the text holds no zero. One left in would stall the loop below, as neither the
    // blank skipping nor the unquoted scan steps over it.
    const qsizetype n = text.size();
    QStringList entries;
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString entry;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // The closing quote is told from a quoted one by looking one character ahead:
                    // "a""b" in quotes reads as a"b. Text that never closes its quote is taken up
                    // to its end.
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
            // A blank ends an unquoted entry just as a comma does, so "mdb accdb" splits into two
            // entries.
            while (i < n && text[i].unicode() > u' ' && text[i] != u',')
                ++i;
            entry = text.mid(start, i - start);
        }
        entries << entry;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            // Handles the final comma: the do loop moves i to the end, and the outer loop would
            // stop without recording the empty entry after it.
            if (i + 1 == n)
                entries << QString();
            do {
                ++i;
            } while (i < n && isBlank(text[i]));
        }
    }
    return entries;
}

OpenDialogFilter buildOpenDialogFilter(const QString& description, const QString& extensions) {
    // With a description "Data" and no extension, the "*" leads to "Data Files (*.*)|*.*|" ahead
    // of the all-files pair.
    const QString exts = extensions.isEmpty() ? QStringLiteral("*") : extensions;
    if (description.isEmpty())
        return {kAllFiles, exts};

    if (exts.contains(u',')) {
        const QStringList entries = splitCommaText(exts);
        QString filter;
        for (const QString& entry : entries) {
            const QString ext = withoutFirstDot(entry);
            filter += description + QStringLiteral(" Files (*.") + ext + QStringLiteral(")|*.") +
                      ext + u'|';
        }
        filter += kAllFiles;
        // The first entry is returned with its dot, if it has one, since setDefaultSuffix removes
        // a leading dot. value(0) gives an empty string should the list be empty.
        return {filter, entries.value(0)};
    }

    const QString ext = withoutFirstDot(exts);
    return {description + QStringLiteral(" Files (*.") + ext + QStringLiteral(")|*.") + ext + u'|' +
                kAllFiles,
            ext};
}

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // One filter may hold several patterns: "*.jpg;*.png" becomes "(*.jpg *.png)", as Qt
        // separates them with blanks.
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << qtPattern(pattern);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

void setFileDialogRunner(FileDialogRunner runner) {
    currentRunner() = std::move(runner);
}

void openFileDialog(const QString& title, const QString& description, const QString& extensions,
                    const QString& initialFolder, QString& result) {
    // The empty file name sends the longer overload to its initialFolder branch.
    openFileDialog(title, description, extensions, initialFolder, QString(), result);
}

void openFileDialog(const QString& title, const QString& description, const QString& extensions,
                    const QString& initialFolder, const QString& selectedFile, QString& result) {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The shown names already carry their patterns; the dialog's own copy stays hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);

    const OpenDialogFilter built = buildOpenDialogFilter(description, extensions);
    const QStringList filters = qtNameFilters(built.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    // A wildcard is no extension a typed name could be completed with.
    if (!hasWildcard(built.defaultExtension))
        dialog.setDefaultSuffix(built.defaultExtension);
    if (!selectedFile.isEmpty()) {
        // For "/data/a.mdb" the dialog opens in "/data" with a.mdb selected; a relative path is
        // resolved against the current directory.
        const QFileInfo file(selectedFile);
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.absoluteFilePath());
    } else if (!initialFolder.isEmpty()) {
        dialog.setDirectory(initialFolder);
    }

    // A separate variable shields result from a runner that writes a path but then reports no
    // confirmation.
    QString picked;
    const FileDialogRunner& runner = currentRunner();
    const bool confirmed = runner ? runner(dialog, picked) : runModal(dialog, picked);
    if (confirmed && !picked.isEmpty())
        result = picked;
}
