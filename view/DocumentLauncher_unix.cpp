// Without a Windows shell the desktop's URL handler opens documents: a local path becomes a
// file URL, anything with a scheme (https:, mailto:) is opened as the address it is.
#include "view/DocumentLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

UrlOpener& currentOpener() {
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl& url) {
    const UrlOpener& opener = currentOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// A text is an address when it starts with a scheme of two or more letters ("C:" is a
// drive, not a scheme).
bool isAddress(const QString& text) {
    const QUrl url(text);
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

} // namespace

void setUrlOpener(UrlOpener opener) {
    currentOpener() = std::move(opener);
}

int shellOpen(const QString& file, const QString& /*parameters*/, const QString& /*directory*/,
              int /*showCommand*/) {
    if (file.isEmpty())
        return kShellOpenFailed;
    QString path = file;
    if (isAddress(file))
        return openUrl(QUrl(file)) ? kShellOpenOk : kShellOpenFailed;
    if (const QUrl url(file); url.isLocalFile())
        path = url.toLocalFile();
    // The URL handler reports success once it has started, whether or not the document
    // exists; the shell reports a missing file, so the check is made here.
    const QFileInfo info(path);
    if (!info.exists())
        return kShellOpenFailed;
    return openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellOpenOk : kShellOpenFailed;
}
