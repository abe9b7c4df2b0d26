#include "data/logdb/CellColumn.h"

#include "data/logdb/SqlValues.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace logdb {
namespace {

// Past this many distinct values, more than half the cells distinct, a WhileWorthIt column
// stops looking for repeats: the set would cost more than it saves.
constexpr std::size_t kDistinctValuesWorthFinding = 4096;

} // namespace

struct CellColumn::Values {
    explicit Values(Repeats how) : repeats(how) {}
    Values(const Values& o)
        : repeats(o.repeats), bytes(o.bytes), start(o.start), hasZeroByte(o.hasZeroByte),
          index(o.index ? std::make_unique<Index>(*o.index) : nullptr) {}
    Values& operator=(const Values&) = delete;

    std::string_view at(std::uint32_t number) const {
        return std::string_view(bytes.data() + start[number],
                                start[number + 1] - start[number] - 1);
    }

    // The stored values found by their bytes: open addressing over slots that hold 32 bits
    // of a value's hash (which also say where to look first) and its number plus one (0: an
    // empty slot). No object per value.
    class Index {
    public:
        // The number of the stored value that equals `bytes`, or none (and a found() that is
        // false) after noting `number` for it.
        std::uint32_t findOrAdd(const Values& values, std::string_view bytes, std::uint32_t number,
                                bool& found) {
            const std::uint32_t tag = hashOf(bytes);
            std::size_t mask = slots_.size() - 1;
            for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
                const std::uint64_t slot = slots_[i];
                if (slot == 0) {
                    slots_[i] = (std::uint64_t(tag) << 32) | (std::uint64_t(number) + 1);
                    found = false;
                    if (++count_ * 2 > slots_.size())
                        grow();
                    return number;
                }
                const auto stored = static_cast<std::uint32_t>(slot) - 1;
                if ((slot >> 32) == tag && values.at(stored) == bytes) {
                    found = true;
                    return stored;
                }
            }
        }
        std::size_t size() const { return count_; }
        std::size_t memoryBytes() const { return slots_.capacity() * sizeof(std::uint64_t); }

    private:
        static std::uint32_t hashOf(std::string_view s) {
            std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
            std::size_t i = 0;
            for (; i + 8 <= s.size(); i += 8) {
                std::uint64_t w;
                std::memcpy(&w, s.data() + i, 8);
                h = (h ^ w) * 0xFF51AFD7ED558CCDull;
                h ^= h >> 29;
            }
            std::uint64_t w = 0;
            std::memcpy(&w, s.data() + i, s.size() - i);
            h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
            h ^= h >> 32;
            return static_cast<std::uint32_t>(h);
        }
        void grow() {
            std::vector<std::uint64_t> old(slots_.size() * 2, 0);
            old.swap(slots_);
            const std::size_t mask = slots_.size() - 1;
            for (std::uint64_t slot : old) {
                if (slot == 0)
                    continue;
                std::size_t i = (slot >> 32) & mask;
                while (slots_[i] != 0)
                    i = (i + 1) & mask;
                slots_[i] = slot;
            }
        }

        std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(64, 0);
        std::size_t count_ = 0;
    };

    Repeats repeats;
    std::string bytes;                 // each value, then a zero byte
    std::vector<std::size_t> start{0}; // where each value starts, then the end
    std::vector<bool> hasZeroByte;     // per value
    std::unique_ptr<Index> index = std::make_unique<Index>(); // while repeats are looked for
};

CellColumn::CellColumn(Repeats repeats) : values_(std::make_unique<Values>(repeats)) {}

CellColumn::~CellColumn() = default;
CellColumn::CellColumn(CellColumn&&) noexcept = default;

CellColumn::CellColumn(const CellColumn& other)
    : type_(other.type_), cell_(other.cell_), values_(std::make_unique<Values>(*other.values_)) {}
CellColumn& CellColumn::operator=(CellColumn&&) noexcept = default;

void CellColumn::reserve(std::size_t rows) {
    type_.reserve(rows);
    cell_.reserve(rows);
}

void CellColumn::appendNull() {
    type_.push_back(SQLITE_NULL);
    cell_.push_back(0);
}

void CellColumn::appendInteger(std::int64_t value) {
    type_.push_back(SQLITE_INTEGER);
    cell_.push_back(value);
}

void CellColumn::appendDouble(double value) {
    type_.push_back(SQLITE_FLOAT);
    cell_.push_back(bitsOf(value));
}

void CellColumn::appendText(std::string_view utf8) {
    cell_.push_back(store(utf8));
    type_.push_back(SQLITE_TEXT);
}

void CellColumn::appendBlob(std::string_view bytes) {
    cell_.push_back(store(bytes));
    type_.push_back(SQLITE_BLOB);
}

double CellColumn::doubleAt(std::size_t row) const {
    return doubleOf(cell_[row]);
}

std::size_t CellColumn::valueCount() const {
    return values_->start.size() - 1;
}

std::string_view CellColumn::value(std::uint32_t number) const {
    return values_->at(number);
}

bool CellColumn::valueHasZeroByte(std::uint32_t number) const {
    return values_->hasZeroByte[number];
}

std::uint32_t CellColumn::store(std::string_view bytes) {
    Values& v = *values_;
    const auto number = static_cast<std::uint32_t>(valueCount());
    if (v.index) {
        bool found = false;
        const std::uint32_t at = v.index->findOrAdd(v, bytes, number, found);
        if (found)
            return at;
    }
    if (!bytes.empty())
        v.bytes.append(bytes.data(), bytes.size());
    v.bytes.push_back('\0');
    v.start.push_back(v.bytes.size());
    v.hasZeroByte.push_back(bytes.find('\0') != std::string_view::npos);
    if (v.index && v.repeats == Repeats::WhileWorthIt &&
        v.index->size() > kDistinctValuesWorthFinding && v.index->size() * 2 > type_.size()) {
        v.index.reset();
        // Most cells to come bring a value of their own: room for them, at the length of
        // those so far, rather than room doubled again and again.
        const std::size_t rows = type_.capacity();
        if (rows > type_.size()) {
            v.bytes.reserve(v.bytes.size() / valueCount() * rows + v.bytes.size() / 8);
            v.start.reserve(rows + 1);
            v.hasZeroByte.reserve(rows);
        }
    }
    return number;
}

void CellColumn::splice(const std::vector<Piece>& pieces, const CellColumn& fresh) {
    const auto copyFresh = [&](std::size_t from, std::uint8_t& type, std::int64_t& cell) {
        type = fresh.type_[from];
        cell = type == SQLITE_TEXT || type == SQLITE_BLOB
                   ? store(fresh.value(fresh.valueNumberAt(from)))
                   : fresh.cell_[from];
    };
    std::size_t total = 0;
    bool inPlace = true;
    for (const Piece& p : pieces) {
        inPlace = inPlace && (!p.kept || p.first == total);
        total += p.count;
    }
    if (inPlace) {
        if (total > type_.capacity()) // room for more rows to come, as at a load
            reserve(total + total / 32 + 64);
        std::size_t at = 0;
        for (const Piece& p : pieces) {
            for (std::size_t k = 0; !p.kept && k < p.count; ++k) {
                std::uint8_t type = 0;
                std::int64_t cell = 0;
                copyFresh(p.first + k, type, cell);
                if (at + k < type_.size()) {
                    type_[at + k] = type;
                    cell_[at + k] = cell;
                } else {
                    type_.push_back(type);
                    cell_.push_back(cell);
                }
            }
            at += p.count;
        }
        type_.resize(total);
        cell_.resize(total);
        return;
    }
    std::vector<std::uint8_t> types;
    std::vector<std::int64_t> cells;
    types.reserve(total);
    cells.reserve(total);
    for (const Piece& p : pieces) {
        if (p.kept) {
            types.insert(types.end(), type_.begin() + static_cast<std::ptrdiff_t>(p.first),
                         type_.begin() + static_cast<std::ptrdiff_t>(p.first + p.count));
            cells.insert(cells.end(), cell_.begin() + static_cast<std::ptrdiff_t>(p.first),
                         cell_.begin() + static_cast<std::ptrdiff_t>(p.first + p.count));
            continue;
        }
        for (std::size_t k = 0; k < p.count; ++k) {
            types.push_back(0);
            cells.push_back(0);
            copyFresh(p.first + k, types.back(), cells.back());
        }
    }
    type_.swap(types);
    cell_.swap(cells);
}

std::size_t CellColumn::memoryBytes() const {
    const Values& v = *values_;
    return type_.capacity() + cell_.capacity() * sizeof(std::int64_t) + v.bytes.capacity() +
           v.start.capacity() * sizeof(std::size_t) + v.hasZeroByte.capacity() / 8 +
           (v.index ? v.index->memoryBytes() : 0);
}

} // namespace logdb
