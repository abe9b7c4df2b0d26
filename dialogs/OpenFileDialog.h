// The file-open dialog routine: the filter text and default extension are built by a pure
// function in the form "name|pattern|name|pattern", then turned into a QFileDialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;

// The filter text and default extension of a file-open dialog.
struct OpenDialogFilter {
    QString filter; // "shown name|pattern|..." pairs, e.g. "Access Files (*.mdb)|*.mdb|..."
    QString defaultExtension; // the extension offered for typed names without one
};

// Splits a text the way a comma text is split: at commas and at blanks (any character up to
// a space) outside double quotes; a double-quoted entry keeps its blanks and reads a doubled
// quote as one. Empty entries between two commas are kept.
QStringList splitCommaText(const QString& text);

// Builds the filter and default extension for a description of the file kind and one
// extension or a comma list of them (empty extensions mean "*").
OpenDialogFilter buildOpenDialogFilter(const QString& description, const QString& extensions);

// Turns a "name|pattern|..." filter text into QFileDialog name filters. Each entry keeps its
// shown name; its patterns follow in a last pair of parentheses that the dialog hides. The
// pattern "*.*" matches every file, as it does in the filter text; a blank inside a pattern
// (which Qt would take as a pattern separator) matches any one character.
QStringList qtNameFilters(const QString& filter);

// Runs a set-up dialog modally. Returns true and the chosen file's full path when the user
// confirmed a file.
using FileDialogRunner = std::function<bool(QFileDialog& dialog, QString& picked)>;

// Replaces the runner (tests); an empty runner restores the real modal one.
void setFileDialogRunner(FileDialogRunner runner);

// Shows a file-open dialog. The title (when not empty) becomes its caption; the first
// filter entry is preselected; an empty initial folder leaves the folder to the dialog.
// On a confirmed pick, result receives the file's full path; otherwise result is left as
// it was, so callers pass an empty result and read an empty one as a cancelled dialog.
void openFileDialog(const QString& title, const QString& description, const QString& extensions,
                    const QString& initialFolder, QString& result);
// The same, with the file `selectedFile` (a full path; none when empty) selected: the dialog
// opens in its folder, in place of initialFolder, with its name filled in.
void openFileDialog(const QString& title, const QString& description, const QString& extensions,
                    const QString& initialFolder, const QString& selectedFile, QString& result);
