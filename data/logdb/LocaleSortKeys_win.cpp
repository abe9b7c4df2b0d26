// QCollator's sort keys cannot serve here: Qt 6.4 keeps LCMapStringEx's key, a count of bytes,
// in a QString of that many characters, so half of each key it compares is uninitialised.
#include "data/logdb/LocaleSortKeys.h"

#include <QString>

#include <windows.h>

namespace logdb {

LocaleSortKeys::LocaleSortKeys(const QLocale& locale)
    : localeName_(locale.bcp47Name().toStdWString()) {}

namespace {

std::string keyOf(const std::wstring& localeName, std::string_view utf8) {
    const QString text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    if (text.isEmpty())
        return {};
    const auto source = reinterpret_cast<LPCWSTR>(text.utf16());
    const int length = static_cast<int>(text.size());
    constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int size =
        LCMapStringEx(localeName.c_str(), flags, source, length, nullptr, 0, nullptr, nullptr, 0);
    std::string key(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // LCMAP_SORTKEY writes bytes into what the interface calls a wide-character buffer.
    const int written =
        size > 0 ? LCMapStringEx(localeName.c_str(), flags, source, length,
                                 reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0)
                 : 0;
    if (written <= 0) {
        // A text the system cannot key is ordered by its code points, which UTF-8 bytes keep.
        const QByteArray folded = text.toUtf8();
        return std::string(folded.constData(), static_cast<std::size_t>(folded.size()));
    }
    key.resize(static_cast<std::size_t>(written));
    return key;
}

} // namespace

void LocaleSortKeys::append(std::string_view utf8, std::string& keys) const {
    keys += keyOf(localeName_, utf8);
}

} // namespace logdb
