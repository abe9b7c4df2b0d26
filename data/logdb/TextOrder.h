// The order of texts as a locale has it, letter case ignored: the one the Access file names
// for its texts (every user of the file sees the order Access shows), else the user's locale's.
// In English accented letters go next to their base letter (Émile with Emile, Øre among the O's,
// both before Zoë); in Swedish Å, Ä, Ö and Ø come after Z. Text columns order and compare this
// way; LIKE keeps matching by case folding (TextFold).
#pragma once

#include "data/logdb/LocaleSortKeys.h"
#include "data/logdb/StopCheck.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace logdb {

class TextOrder {
public:
    // The user's locale; a neutral order when the system names none (the "C" locale).
    TextOrder();
    // The order of the locale that this system names `localeName` (LocaleSortKeys::nameOf).
    explicit TextOrder(const std::string& localeName);

    // The name of the locale whose order is that of the texts of a file that names
    // `sortOrder` for them, a Windows locale id (jet::Column::sortOrder; 1033 is Access's
    // "General" order): the user's locale when it names none (0) or one this system does not
    // know.
    static std::string localeNameFor(std::uint16_t sortOrder);
    // The order of localeNameFor(sortOrder), made at its first use on this thread and kept for
    // the next, so that its collator is opened once (a collator serves one thread at a time).
    static std::shared_ptr<const TextOrder> forSortOrder(std::uint16_t sortOrder);

    // <0, 0, >0 for UTF-8 texts.
    int compare(std::string_view a, std::string_view b) const;
    // The rank of each text: texts equal in this order share one, ranks rise with the order.
    // Each text is looked at once, however often the ranks are compared afterwards. Ends with
    // jet::Stopped once `stop` (when given) says so.
    std::vector<std::uint32_t> ranks(const std::vector<std::string_view>& texts,
                                     StopCheck* stop = nullptr) const;

private:
    // Comparisons and ranks both come from these keys, so SQLite's own sorts and the table's
    // order always agree.
    LocaleSortKeys keys_;
};

} // namespace logdb
