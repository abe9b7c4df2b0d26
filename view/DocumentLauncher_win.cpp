// Windows: the shell opens the document with its "Open" verb.
#include "view/DocumentLauncher.h"

#include <QUrl>
// windows.h first: shellapi.h needs its definitions.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

void setUrlOpener(UrlOpener) {}

int shellOpen(const QString& file, const QString& parameters, const QString& directory,
              int showCommand) {
    const std::wstring f = file.toStdWString();
    const std::wstring p = parameters.toStdWString();
    const std::wstring d = directory.toStdWString();
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"Open", f.c_str(), p.c_str(), d.c_str(), showCommand);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}
