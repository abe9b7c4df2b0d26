/*
 * Makes sort keys with a QCollator set once, at construction, to ignore letter case; texts are
 * decoded from UTF-8 first.
 */
#include "data/logdb/LocaleSortKeys.h"

#include <QString>

namespace logdb {

LocaleSortKeys::LocaleSortKeys(const QLocale& locale) : collator_(locale) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

LocaleSortKeys::Key LocaleSortKeys::key(std::string_view utf8) const {
    return collator_.sortKey(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace logdb
