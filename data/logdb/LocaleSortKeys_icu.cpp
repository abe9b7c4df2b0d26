#include "data/logdb/LocaleSortKeys.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace logdb {
namespace {

// Case folded UTF-8: the order by code point, letter case ignored.
void appendCodePoints(std::string_view utf8, std::string& keys) {
    const QByteArray folded =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded().toUtf8();
    keys.append(folded.constData(), static_cast<std::size_t>(folded.size()));
}

} // namespace

void LocaleSortKeys::CloseCollator::operator()(UCollator* collator) const {
    ucol_close(collator);
}

std::string LocaleSortKeys::nameOf(const QLocale& locale) {
    return locale.bcp47Name().toLatin1().replace('-', '_').toStdString();
}

std::string LocaleSortKeys::nameOf(std::uint16_t lcid) {
    // An id of no language (the user's or the system's default, say) names no order.
    if ((lcid & 0x3FF) == 0)
        return {};
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0)
        return {};
    return std::string(name, static_cast<std::size_t>(length));
}

LocaleSortKeys::LocaleSortKeys(const std::string& localeName) : localeName_(localeName) {}

const UCollator* LocaleSortKeys::collator() const {
    std::call_once(opened_, [this] {
        // As QCollator sets up ICU's collator for a locale and Qt::CaseInsensitive: canonical
        // equivalents equal, accents significant (the second level) but not letter case (the
        // third), digits one by one, punctuation significant.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CloseCollator> opened(ucol_open(localeName_.c_str(), &status));
        if (U_FAILURE(status))
            return;
        ucol_setAttribute(opened.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(opened.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(opened.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(opened.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_SUCCESS(status))
            collator_ = std::move(opened);
    });
    return collator_.get();
}

void LocaleSortKeys::append(std::string_view utf8, std::string& keys) const {
    const UCollator* const collator = this->collator();
    if (!collator) {
        appendCodePoints(utf8, keys);
        return;
    }
    // ICU reads UTF-16. ASCII, most texts of a log, widens as it is; the rest goes through
    // QString so that malformed UTF-8 reads as it does everywhere else.
    QVarLengthArray<UChar, 256> text;
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        text.resize(static_cast<qsizetype>(utf8.size()));
        std::copy(utf8.begin(), utf8.end(), text.begin());
    } else {
        const QString wide = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        text.resize(wide.size());
        std::copy(wide.utf16(), wide.utf16() + wide.size(), text.begin());
    }
    const auto length = static_cast<int32_t>(text.size());
    // Written in place at the end of `keys`; a key longer than the first guess is made again
    // into room of its measured size.
    const std::size_t start = keys.size();
    std::size_t room = 2 * text.size() + 16;
    for (;;) {
        keys.resize(start + room);
        const int32_t size = ucol_getSortKey(collator, text.constData(), length,
                                             reinterpret_cast<uint8_t*>(keys.data() + start),
                                             static_cast<int32_t>(room));
        if (size <= 0) {
            keys.resize(start);
            appendCodePoints(utf8, keys);
            return;
        }
        if (static_cast<std::size_t>(size) <= room) {
            keys.resize(start + static_cast<std::size_t>(size));
            return;
        }
        room = static_cast<std::size_t>(size);
    }
}

} // namespace logdb
