/*
 * Lets a save dialog accept a typed name holding a double quote as one file. The accept handler
 * leaves names without a quote to Qt; for the others it builds the path with typedSavePath, then
 * refuses it, opens it as a folder, or asks before replacing a file. The result waits in
 * typedChoice_, which chosenPath prefers to Qt's own selection.
 */
#include "dialogs/SaveFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QOperatingSystemVersion>

FileNameRules systemFileNameRules() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
               ? FileNameRules::Windows
               : FileNameRules::Posix;
}

TypedSavePath typedSavePath(const QString& folder, const QString& typed,
                            const QString& defaultSuffix, FileNameRules rules) {
    if (rules == FileNameRules::Windows && typed.contains(u'"'))
        return {QString(),
                QStringLiteral("%1\nA file name cannot contain a double quote (\").").arg(typed)};
    // Under Windows rules a backslash separates folders, wherever the rules are applied.
    const QString name =
        rules == FileNameRules::Windows ? QString(typed).replace(u'\\', u'/') : typed;
    // An absolute name ignores the folder: in "/data", "a/b" gives "/data/a/b", while "/tmp/b"
    // stays as it is.
    QString path = QDir::isAbsolutePath(name) ? name : folder + u'/' + name;
    const QString fileName = QFileInfo(path).fileName();
    // With suffix "csv", "log" becomes "log.csv"; "log.txt" and "log." keep their form. A path
    // ending in "/" has no file name and gets no suffix.
    if (!defaultSuffix.isEmpty() && !fileName.isEmpty() && !fileName.contains(u'.'))
        path += u'.' + defaultSuffix;
    return {path, QString()};
}

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& suggestedPath,
                               const QString& nameFilter, const QString& defaultSuffix)
    : QFileDialog(parent, title, suggestedPath, nameFilter), rules_(systemFileNameRules()) {
    setObjectName(QStringLiteral("SaveFileDialog"));
    setAcceptMode(QFileDialog::AcceptSave);
    setDefaultSuffix(defaultSuffix);
}

QString SaveFileDialog::chosenPath() const {
    if (result() != QDialog::Accepted)
        return QString();
    // Must come before selectedFiles(), which would read the quoted text as a list again.
    if (!typedChoice_.isEmpty())
        return typedChoice_;
    return selectedFiles().value(0);
}

void SaveFileDialog::accept() {
    // A choice left from an earlier run would otherwise hide a plain name accepted now.
    typedChoice_.clear();
    // Only Qt's own dialog splits at quotes; a native one (shown in place of this widget)
    // hands over the name its user typed.
    auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!nameEdit || testAttribute(Qt::WA_DontShowOnScreen) || !nameEdit->text().contains(u'"')) {
        QFileDialog::accept();
        return;
    }
    const QString folder = directory().absolutePath();
    const QString text = nameEdit->text();
    const TypedSavePath typed = typedSavePath(folder, text, defaultSuffix(), rules_);
    if (!typed.refusal.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), typed.refusal);
        return;
    }
    // A folder of that name is opened, as the dialog does with any folder name.
    const QFileInfo asTyped(typedSavePath(folder, text, QString(), rules_).path);
    // Tested without the suffix, since a folder a"b would be missed when looked up as a"b.csv.
    if (asTyped.isDir()) {
        setDirectory(asTyped.absoluteFilePath());
        nameEdit->clear();
        return;
    }
    const QFileInfo chosen(typed.path);
    if (chosen.exists() && !testOption(QFileDialog::DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                 .arg(chosen.fileName()),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return;
    typedChoice_ = typed.path;
    // Skips QFileDialog::accept, which would split the name at its quotes, yet still sets the
    // Accepted result that chosenPath tests.
    QDialog::accept();
}
