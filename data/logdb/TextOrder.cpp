#include "data/logdb/TextOrder.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace logdb {
namespace {

QLocale orderLocale() {
    const QLocale user;
    // The "C" locale orders by code point, which puts every accented letter after "z".
    return user.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : user;
}

} // namespace

TextOrder::TextOrder() : keys_(orderLocale()) {}

int TextOrder::compare(std::string_view a, std::string_view b) const {
    const int c = LocaleSortKeys::compare(keys_.key(a), keys_.key(b));
    return (c > 0) - (c < 0);
}

std::vector<std::uint32_t> TextOrder::ranks(const std::vector<std::string_view>& texts) const {
    std::vector<LocaleSortKeys::Key> keys;
    keys.reserve(texts.size());
    for (std::string_view t : texts)
        keys.push_back(keys_.key(t));
    std::vector<std::uint32_t> ids(texts.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
        return LocaleSortKeys::compare(keys[a], keys[b]) < 0;
    });
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (k && LocaleSortKeys::compare(keys[ids[k - 1]], keys[ids[k]]) != 0)
            ++r;
        rank[ids[k]] = r;
    }
    return rank;
}

} // namespace logdb
