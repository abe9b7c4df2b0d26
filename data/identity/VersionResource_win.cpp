// Version values on Windows: the VERSIONINFO resource of the file.
#include "data/identity/VersionResource.h"

#include "data/identity/PlatformServices.h"

#include <windows.h>

#include <vector>

QByteArray loadVersionResource(const QString& fileName) {
    // The program's folder as the platform services give it, which is the one the system would
    // search first for the running program.
    const QString located = locateBesideProgram(fileName);
    const auto path = reinterpret_cast<LPCWSTR>(located.utf16());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return {};
    QByteArray block(static_cast<int>(size), '\0');
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return {};
    return block;
}

bool findVersionValue(const QByteArray& block, const QString& table, const QString& name,
                      QString& value) {
    if (block.isEmpty())
        return false;
    const QString subBlock = QStringLiteral("\\StringFileInfo\\%1\\%2").arg(table, name);
    LPVOID text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.constData(), reinterpret_cast<LPCWSTR>(subBlock.utf16()), &text,
                        &length) ||
        text == nullptr)
        return false;
    // The value is zero-terminated; length counts its characters, sometimes with the zero.
    value = QString::fromWCharArray(static_cast<const wchar_t*>(text));
    return true;
}
