#include "data/logdb/TextOrder.h"

#include <QLocale>

#include <algorithm>
#include <map>
#include <string>

namespace logdb {
namespace {

QLocale orderLocale() {
    const QLocale user;
    // The "C" locale orders by code point, which puts every accented letter after "z".
    return user.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : user;
}

// The keys of many texts end to end in one buffer: key k is bytes [start[k], start[k + 1]).
struct KeyArena {
    std::string bytes;
    std::vector<std::size_t> start;

    std::string_view key(std::uint32_t k) const {
        return std::string_view(bytes).substr(start[k], start[k + 1] - start[k]);
    }
};

// How many bytes of each key one sort looks at.
constexpr std::size_t kSliceBytes = 16;

// A key's sixteen bytes from `depth` on as two numbers, zeros past its end, and how many of its
// bytes are left from `depth` on (17 when more than sixteen): ordering by these orders the keys
// as far as these bytes go, a key before every longer one it begins.
struct Slice {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t left;
    std::uint32_t id;

    bool operator<(const Slice& other) const {
        if (high != other.high)
            return high < other.high;
        if (low != other.low)
            return low < other.low;
        return left < other.left;
    }
    bool sameAs(const Slice& other) const {
        return high == other.high && low == other.low && left == other.left;
    }
};

// Eight bytes as a number that orders as they do; zeros past `left`.
std::uint64_t bigEndian(const char* from, std::size_t left) {
    std::uint64_t bytes = 0;
    if (left >= 8) {
        for (std::size_t i = 0; i < 8; ++i)
            bytes = bytes << 8 | static_cast<unsigned char>(from[i]);
    } else {
        for (std::size_t i = 0; i < 8; ++i)
            bytes = bytes << 8 | (i < left ? static_cast<unsigned char>(from[i]) : 0u);
    }
    return bytes;
}

Slice sliceOf(const KeyArena& keys, std::uint32_t id, std::size_t depth) {
    const std::string_view key = keys.key(id);
    const std::size_t left = key.size() - depth;
    const char* from = key.data() + depth;
    return {bigEndian(from, left), left > 8 ? bigEndian(from + 8, left - 8) : 0,
            static_cast<std::uint32_t>(std::min(left, kSliceBytes + 1)), id};
}

// Sorts the keys sixteen bytes at a time: a sort of small items by the first sixteen bytes,
// then of each run that agrees on them by the next sixteen, and so on. Each key's bytes are
// read once per sixteen of them rather than in every comparison. `firstOfRun` marks where each run
// of equal keys begins in the sorted order.
void sortKeys(std::vector<Slice>& slices, const KeyArena& keys, std::vector<bool>& firstOfRun,
              StopCheck& stop) {
    struct Part {
        std::size_t first, last, depth;
    };
    std::vector<Part> todo{{0, slices.size(), 0}};
    while (!todo.empty()) {
        const Part part = todo.back();
        todo.pop_back();
        for (std::size_t k = part.first; k < part.last; ++k)
            slices[k] = sliceOf(keys, slices[k].id, part.depth);
        std::sort(slices.begin() + static_cast<std::ptrdiff_t>(part.first),
                  slices.begin() + static_cast<std::ptrdiff_t>(part.last),
                  [&](const Slice& a, const Slice& b) {
                      stop.step();
                      return a < b;
                  });
        for (std::size_t first = part.first; first < part.last;) {
            std::size_t end = first + 1;
            while (end < part.last && slices[end].sameAs(slices[first]))
                ++end;
            if (slices[first].left > kSliceBytes && end - first > 1)
                todo.push_back({first, end, part.depth + kSliceBytes});
            else
                firstOfRun[first] = true; // one key, or keys that end in these bytes: equal
            first = end;
        }
    }
}

} // namespace

TextOrder::TextOrder() : keys_(LocaleSortKeys::nameOf(orderLocale())) {}

TextOrder::TextOrder(const std::string& localeName) : keys_(localeName) {}

std::string TextOrder::localeNameFor(std::uint16_t sortOrder) {
    std::string name = sortOrder != 0 ? LocaleSortKeys::nameOf(sortOrder) : std::string();
    return name.empty() ? LocaleSortKeys::nameOf(orderLocale()) : name;
}

std::shared_ptr<const TextOrder> TextOrder::forSortOrder(std::uint16_t sortOrder) {
    thread_local std::map<std::string, std::shared_ptr<const TextOrder>> orders;
    const std::string name = localeNameFor(sortOrder);
    std::shared_ptr<const TextOrder>& order = orders[name];
    if (!order)
        order = std::make_shared<const TextOrder>(name);
    return order;
}

int TextOrder::compare(std::string_view a, std::string_view b) const {
    std::string keyA, keyB;
    keys_.append(a, keyA);
    keys_.append(b, keyB);
    const int c = LocaleSortKeys::compare(keyA, keyB);
    return (c > 0) - (c < 0);
}

std::vector<std::uint32_t> TextOrder::ranks(const std::vector<std::string_view>& texts,
                                            StopCheck* stopWhen) const {
    StopCheck never;
    StopCheck& stop = stopWhen ? *stopWhen : never;
    KeyArena keys;
    keys.start.reserve(texts.size() + 1);
    keys.start.push_back(0);
    // Room for the keys of most texts at once (pages not written to cost nothing).
    std::size_t textBytes = 0;
    for (std::string_view t : texts)
        textBytes += t.size();
    keys.bytes.reserve(3 * textBytes + 16 * texts.size());
    for (std::string_view t : texts) {
        stop.step();
        keys_.append(t, keys.bytes);
        keys.start.push_back(keys.bytes.size());
    }
    std::vector<Slice> slices(texts.size());
    for (std::size_t k = 0; k < slices.size(); ++k)
        slices[k].id = static_cast<std::uint32_t>(k);
    std::vector<bool> firstOfRun(texts.size());
    sortKeys(slices, keys, firstOfRun, stop);
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < slices.size(); ++k) {
        if (k && firstOfRun[k])
            ++r;
        rank[slices[k].id] = r;
    }
    return rank;
}

} // namespace logdb
