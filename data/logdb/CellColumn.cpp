#include "data/logdb/CellColumn.h"

#include "data/logdb/SqlValues.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <unordered_set>

namespace logdb {
namespace {

// Past this many distinct values, more than half the cells distinct, a WhileWorthIt column
// stops looking for repeats: the set would cost more than it saves.
constexpr std::size_t kDistinctValuesWorthFinding = 4096;

} // namespace

struct CellColumn::Values {
    explicit Values(Repeats how) : repeats(how) {}
    // The set below points at this object.
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    std::string_view at(std::uint32_t number) const {
        return std::string_view(bytes.data() + start[number],
                                start[number + 1] - start[number] - 1);
    }

    // The stored values found by their bytes (entries are value numbers).
    struct Hash {
        const Values* values;
        std::size_t operator()(std::uint32_t number) const {
            return std::hash<std::string_view>()(values->at(number));
        }
    };
    struct Equal {
        const Values* values;
        bool operator()(std::uint32_t a, std::uint32_t b) const {
            return values->at(a) == values->at(b);
        }
    };
    using Index = std::unordered_set<std::uint32_t, Hash, Equal>;

    Repeats repeats;
    std::string bytes;                 // each value, then a zero byte
    std::vector<std::size_t> start{0}; // where each value starts, then the end
    std::vector<bool> hasZeroByte;     // per value
    std::unique_ptr<Index> index =     // while repeats are looked for
        std::make_unique<Index>(16, Hash{this}, Equal{this});
};

CellColumn::CellColumn(Repeats repeats) : values_(std::make_unique<Values>(repeats)) {}

CellColumn::~CellColumn() = default;
CellColumn::CellColumn(CellColumn&&) noexcept = default;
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
    const std::size_t begin = v.bytes.size();
    if (!bytes.empty())
        v.bytes.append(bytes.data(), bytes.size());
    v.bytes.push_back('\0');
    v.start.push_back(v.bytes.size());
    v.hasZeroByte.push_back(bytes.find('\0') != std::string_view::npos);
    if (!v.index)
        return number;
    // Stored first so that the set can compare it; taken back when it was there already.
    const auto [at, inserted] = v.index->insert(number);
    if (!inserted) {
        v.bytes.resize(begin);
        v.start.pop_back();
        v.hasZeroByte.pop_back();
        return *at;
    }
    if (v.repeats == Repeats::WhileWorthIt && v.index->size() > kDistinctValuesWorthFinding &&
        v.index->size() * 2 > type_.size())
        v.index.reset();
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
           (v.index ? v.index->size() * 32 + v.index->bucket_count() * 8 : 0);
}

} // namespace logdb
