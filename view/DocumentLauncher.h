// The document launcher: opens a file or an address with the desktop's "Open" action.
#pragma once

#include <QString>
#include <functional>

class QUrl;

// Show command of a normally shown window.
constexpr int kShowNormal = 1;
// Results of shellOpen where there is no Windows shell, numbered as that shell numbers
// them: a value greater than 32 for success, 2 (file not found) for failure.
constexpr int kShellOpenOk = 33;
constexpr int kShellOpenFailed = 2;

// Asks the desktop to open the file or address with its "Open" action. Returns a value
// greater than 32 on success. Windows passes parameters, folder and show command on to the
// shell; elsewhere the desktop's URL handler takes the file or address alone.
int shellOpen(const QString& file, const QString& parameters, const QString& directory,
              int showCommand);

// shellOpen with no parameters, no folder and a normally shown window.
int openDocument(const QString& file);

// The launcher used where there is no Windows shell (Linux): opens a URL and says whether
// the desktop accepted it. Tests replace it so that nothing is launched; an empty one
// restores QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl& url)>;
void setUrlOpener(UrlOpener opener);
