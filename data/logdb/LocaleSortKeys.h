// Sort keys in a locale's order of texts, letter case ignored: two keys compare as their texts
// do in that order. Windows makes them with LCMapStringEx, other systems with ICU's collator
// (the one QCollator uses there, set up the same way).
#pragma once

#include <QLocale>

#include <cstdint>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <memory>
#include <mutex>

struct UCollator;
#endif

namespace logdb {

class LocaleSortKeys {
public:
    // The name this system gives the locale (a Windows locale name, or an ICU locale id).
    static std::string nameOf(const QLocale& locale);
    // The name of the locale that Windows knows by the id `lcid` (1033 en-US, 1053 sv-SE, 1034
    // Spanish in its traditional order); empty when this system knows no locale by that id.
    static std::string nameOf(std::uint16_t lcid);

    // Keys in the order of the locale that this system names `localeName` (see nameOf).
    explicit LocaleSortKeys(const std::string& localeName);

    // Appends the key of a UTF-8 text to `keys`, so that many keys can share one buffer.
    void append(std::string_view utf8, std::string& keys) const;
    // Keys compare as strings of unsigned bytes, a key before every longer one it begins.
    static int compare(std::string_view a, std::string_view b) { return a.compare(b); }

private:
#ifdef _WIN32
    std::wstring localeName_;
#else
    struct CloseCollator {
        void operator()(UCollator* collator) const;
    };
    // Opened at the first key (its data is not loaded for a connection that never orders);
    // null when ICU has no collator for the locale: texts then order by code point.
    const UCollator* collator() const;

    std::string localeName_;
    mutable std::once_flag opened_;
    mutable std::unique_ptr<UCollator, CloseCollator> collator_;
#endif
};

} // namespace logdb
