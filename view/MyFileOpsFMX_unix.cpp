// Without a Windows shell the desktop's URL handler opens documents: a local path becomes a
// file URL, anything with a scheme (https:, mailto:) is opened as the address it is.
#include "view/MyFileOpsFMX.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

UrlOpener& current_opener() {
    static UrlOpener opener;
    return opener;
}

bool open_url(const QUrl& url) {
    const UrlOpener& opener = current_opener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// A text is an address when it starts with a scheme of two or more letters ("C:" is a
// drive, not a scheme).
bool is_address(const QString& text) {
    const QUrl url(text);
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

} // namespace

void set_url_opener(UrlOpener opener) {
    current_opener() = std::move(opener);
}

int shell_open(const QString& file, const QString& /*parameters*/, const QString& /*directory*/,
               int /*show_command*/) {
    if (file.isEmpty())
        return kShellOpenFailed;
    QString path = file;
    if (is_address(file))
        return open_url(QUrl(file)) ? kShellOpenOk : kShellOpenFailed;
    if (const QUrl url(file); url.isLocalFile())
        path = url.toLocalFile();
    // The URL handler reports success once it has started, whether or not the document
    // exists; the shell reports a missing file, so the check is made here.
    const QFileInfo info(path);
    if (!info.exists())
        return kShellOpenFailed;
    return open_url(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellOpenOk : kShellOpenFailed;
}
