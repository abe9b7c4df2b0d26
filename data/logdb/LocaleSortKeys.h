// Sort keys in a locale's order of texts, letter case ignored: two keys compare as their texts
// do in that order. Windows makes them with LCMapStringEx, other systems through QCollator.
#pragma once

#include <QLocale>

#include <string_view>

#ifdef _WIN32
#include <string>
#else
#include <QCollator>
#endif

namespace logdb {

class LocaleSortKeys {
public:
#ifdef _WIN32
    // The key's bytes; they compare as unsigned bytes, which std::string does.
    using Key = std::string;
#else
    using Key = QCollatorSortKey;
#endif

    explicit LocaleSortKeys(const QLocale& locale);

    Key key(std::string_view utf8) const;
    static int compare(const Key& a, const Key& b) {
        return a.compare(b);
    }

private:
#ifdef _WIN32
    std::wstring localeName_;
#else
    QCollator collator_;
#endif
};

} // namespace logdb
