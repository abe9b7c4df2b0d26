// The order of texts as the user's locale has it: accented letters next to their base letter,
// letter case ignored (Émile with Emile, Łukasz with Lukas, both before Zoë). Text columns order
// and compare this way; LIKE keeps matching by case folding (TextFold).
#pragma once

#include "data/logdb/LocaleSortKeys.h"
#include "data/logdb/StopCheck.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace logdb {

class TextOrder {
public:
    // The user's locale; a neutral order when the system names none (the "C" locale).
    TextOrder();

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
