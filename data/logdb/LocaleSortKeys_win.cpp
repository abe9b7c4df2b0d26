// QCollator's sort keys cannot serve here: Qt 6.4 keeps LCMapStringEx's key, a count of bytes,
// in a QString of that many characters, so half of each key it compares is uninitialised.
#include "data/logdb/LocaleSortKeys.h"

#include <QString>

#include <windows.h>

namespace logdb {

std::string LocaleSortKeys::nameOf(const QLocale& locale) {
    return locale.bcp47Name().toStdString();
}

std::string LocaleSortKeys::nameOf(std::uint16_t lcid) {
    // An id of no language (the user's or the system's default, say) names no order.
    if ((lcid & 0x3FF) == 0)
        return {};
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0);
    if (length <= 1)
        return {};
    // Locale names are ASCII ("sv-SE", "es-ES_tradnl").
    return QString::fromWCharArray(name, length - 1).toStdString();
}

LocaleSortKeys::LocaleSortKeys(const std::string& localeName)
    : localeName_(QString::fromStdString(localeName).toStdWString()) {}

void LocaleSortKeys::append(std::string_view utf8, std::string& keys) const {
    const QString text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    if (text.isEmpty())
        return;
    const auto source = reinterpret_cast<LPCWSTR>(text.utf16());
    const int length = static_cast<int>(text.size());
    constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int size =
        LCMapStringEx(localeName_.c_str(), flags, source, length, nullptr, 0, nullptr, nullptr, 0);
    // Written in place at the end of `keys`. LCMAP_SORTKEY writes bytes into what the interface
    // calls a wide-character buffer.
    const std::size_t start = keys.size();
    if (size > 0) {
        keys.resize(start + static_cast<std::size_t>(size));
        const int written =
            LCMapStringEx(localeName_.c_str(), flags, source, length,
                          reinterpret_cast<LPWSTR>(keys.data() + start), size, nullptr, nullptr, 0);
        if (written > 0) {
            keys.resize(start + static_cast<std::size_t>(written));
            return;
        }
        keys.resize(start);
    }
    // A text the system cannot key is ordered by its code points, which UTF-8 bytes keep.
    const QByteArray folded = text.toUtf8();
    keys.append(folded.constData(), static_cast<std::size_t>(folded.size()));
}

} // namespace logdb
