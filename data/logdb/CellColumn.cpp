#include "data/logdb/CellColumn.h"

#include "data/logdb/SqlValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace logdb {
namespace {

// Past this many distinct values, more than half the cells distinct, a WhileWorthIt column
// stops looking for repeats: the set would cost more than it saves.
constexpr std::size_t kDistinctValuesWorthFinding = 4096;

// The values' bytes, each with its zero byte, that a column can hold.
constexpr std::size_t kMostValueBytes = 0xFFFFFFFFu;

} // namespace

struct CellColumn::Values {
    explicit Values(Repeats how) : repeats(how) {}
    // With the room the original had: a copy is made to be changed, mostly by rows added.
    Values(const Values& o)
        : repeats(o.repeats), hasZeroByte(o.hasZeroByte),
          index(o.index ? std::make_unique<Index>(*o.index) : nullptr) {
        bytes.reserve(o.bytes.capacity());
        bytes = o.bytes;
        start.reserve(o.start.capacity());
        start = o.start;
    }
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
    std::string bytes;                   // each value, then a zero byte
    std::vector<std::uint32_t> start{0}; // where each value starts, then the end
    std::vector<bool> hasZeroByte;       // per value
    std::unique_ptr<Index> index = std::make_unique<Index>(); // while repeats are looked for
};

CellColumn::CellColumn(Repeats repeats) : values_(std::make_unique<Values>(repeats)) {}

CellColumn::~CellColumn() = default;
CellColumn::CellColumn(CellColumn&&) noexcept = default;
CellColumn& CellColumn::operator=(CellColumn&&) noexcept = default;

namespace {

// `from` into `to` with room for `room` items: a copy is made to be changed, mostly by rows
// added, and should not grow (a copy of it all again) at the first one.
template <typename T>
void copyWithRoom(std::vector<T>& to, const std::vector<T>& from, std::size_t room) {
    if (from.empty())
        return;
    to.reserve(std::max(room, from.size()));
    to.assign(from.begin(), from.end());
}

} // namespace

CellColumn::CellColumn(const CellColumn& other)
    : size_(other.size_), room_(other.room_), uniform_(other.uniform_), wide_(other.wide_),
      values_(std::make_unique<Values>(*other.values_)) {
    copyWithRoom(type_, other.type_, room_);
    copyWithRoom(narrowCells_, other.narrowCells_, room_);
    copyWithRoom(wideCells_, other.wideCells_, room_);
}

void CellColumn::reserve(std::size_t rows) {
    room_ = std::max(room_, rows);
    if (!type_.empty())
        type_.reserve(rows);
    if (wide_)
        wideCells_.reserve(rows);
    else
        narrowCells_.reserve(rows);
}

void CellColumn::splitTypes() {
    std::vector<std::uint8_t> types;
    types.reserve(std::max(room_, size_ + 1));
    types.assign(size_, uniform_);
    type_.swap(types);
}

void CellColumn::widen() {
    std::vector<std::int64_t> cells;
    cells.reserve(std::max(room_, size_ + 1));
    cells.assign(narrowCells_.begin(), narrowCells_.end());
    wideCells_.swap(cells);
    narrowCells_ = std::vector<std::int32_t>();
    wide_ = true;
}

inline void CellColumn::push(std::uint8_t type, std::int64_t cell) {
    if (type_.empty()) {
        if (size_ == 0)
            uniform_ = type;
        else if (type != uniform_)
            splitTypes();
    }
    if (!type_.empty())
        type_.push_back(type);
    if (!wide_) {
        if (cell == static_cast<std::int32_t>(cell)) {
            narrowCells_.push_back(static_cast<std::int32_t>(cell));
            ++size_;
            return;
        }
        widen();
    }
    wideCells_.push_back(cell);
    ++size_;
}

void CellColumn::set(std::size_t row, std::uint8_t type, std::int64_t cell) {
    if (type_.empty() && type != uniform_)
        splitTypes();
    if (!type_.empty())
        type_[row] = type;
    if (!wide_ && cell != static_cast<std::int32_t>(cell))
        widen();
    if (wide_)
        wideCells_[row] = cell;
    else
        narrowCells_[row] = static_cast<std::int32_t>(cell);
}

void CellColumn::truncate(std::size_t rows) {
    if (rows >= size_)
        return;
    if (!type_.empty())
        type_.resize(rows);
    if (wide_)
        wideCells_.resize(rows);
    else
        narrowCells_.resize(rows);
    size_ = rows;
    if (size_ == 0)
        type_.clear();
}

void CellColumn::appendNull() {
    push(SQLITE_NULL, 0);
}

void CellColumn::appendInteger(std::int64_t value) {
    push(SQLITE_INTEGER, value);
}

void CellColumn::appendDouble(double value) {
    push(SQLITE_FLOAT, bitsOf(value));
}

void CellColumn::appendText(std::string_view utf8) {
    push(SQLITE_TEXT, store(utf8));
}

void CellColumn::appendBlob(std::string_view bytes) {
    push(SQLITE_BLOB, store(bytes));
}

double CellColumn::doubleAt(std::size_t row) const {
    return doubleOf(cellAt(row));
}

std::optional<double> CellColumn::numberAt(std::size_t row) const {
    switch (typeAt(row)) {
    case SQLITE_INTEGER:
        return static_cast<double>(cellAt(row));
    case SQLITE_FLOAT:
        return doubleAt(row);
    default:
        return std::nullopt;
    }
}

std::size_t CellColumn::valueCount() const {
    return values_->start.size() - 1;
}

std::string_view CellColumn::value(std::uint32_t number) const {
    return values_->at(number);
}

void CellColumn::prefetch(std::size_t row, int step) const {
#if defined(__GNUC__) || defined(__clang__)
    if (row >= size_)
        return;
    if (step == 0) {
        if (!type_.empty())
            __builtin_prefetch(&type_[row]);
        if (wide_)
            __builtin_prefetch(&wideCells_[row]);
        else
            __builtin_prefetch(&narrowCells_[row]);
        return;
    }
    const int type = typeAt(row);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return;
    const std::uint32_t number = valueNumberAt(row);
    if (step == 1)
        __builtin_prefetch(&values_->start[number]);
    else
        __builtin_prefetch(values_->bytes.data() + values_->start[number]);
#else
    (void)row;
    (void)step;
#endif
}

bool CellColumn::valueHasZeroByte(std::uint32_t number) const {
    return values_->hasZeroByte[number];
}

std::uint32_t CellColumn::store(std::string_view bytes) {
    Values& v = *values_;
    const auto number = static_cast<std::uint32_t>(valueCount());
    // Places in the buffer are kept in 32 bits: more than an Access file's texts can take.
    if (bytes.size() >= kMostValueBytes - v.bytes.size())
        throw std::length_error("a column holds more than 4 GB of texts");
    if (v.index) {
        bool found = false;
        const std::uint32_t at = v.index->findOrAdd(v, bytes, number, found);
        if (found)
            return at;
    }
    if (!bytes.empty())
        v.bytes.append(bytes.data(), bytes.size());
    v.bytes.push_back('\0');
    v.start.push_back(static_cast<std::uint32_t>(v.bytes.size()));
    v.hasZeroByte.push_back(bytes.find('\0') != std::string_view::npos);
    if (v.index && v.repeats == Repeats::WhileWorthIt &&
        v.index->size() > kDistinctValuesWorthFinding && v.index->size() * 2 > size_) {
        v.index.reset();
        // Most cells to come bring a value of their own: room for them, at the length of
        // those so far, rather than room doubled again and again.
        const std::size_t rows = room_;
        if (rows > size_) {
            v.bytes.reserve(v.bytes.size() / valueCount() * rows + v.bytes.size() / 8);
            v.start.reserve(rows + 1);
            v.hasZeroByte.reserve(rows);
        }
    }
    return number;
}

void CellColumn::splice(const std::vector<Piece>& pieces, const CellColumn& fresh) {
    const auto freshCell = [&](std::size_t from, std::uint8_t& type) -> std::int64_t {
        type = static_cast<std::uint8_t>(fresh.typeAt(from));
        return type == SQLITE_TEXT || type == SQLITE_BLOB
                   ? store(fresh.value(fresh.valueNumberAt(from)))
                   : fresh.cellAt(from);
    };
    std::size_t total = 0;
    bool inPlace = true;
    for (const Piece& p : pieces) {
        inPlace = inPlace && (!p.kept || p.first == total);
        total += p.count;
    }
    if (inPlace) {
        if (total > room_) // room for more rows to come, as at a load
            reserve(total + total / 32 + 64);
        std::size_t at = 0;
        for (const Piece& p : pieces) {
            for (std::size_t k = 0; !p.kept && k < p.count; ++k) {
                std::uint8_t type = 0;
                const std::int64_t cell = freshCell(p.first + k, type);
                if (at + k < size_)
                    set(at + k, type, cell);
                else
                    push(type, cell);
            }
            at += p.count;
        }
        truncate(total);
        return;
    }
    // The cells in their new places, then the values they refer to (kept here already).
    CellColumn out;
    out.reserve(std::max(total, room_));
    for (const Piece& p : pieces) {
        for (std::size_t k = 0; k < p.count; ++k) {
            if (p.kept) {
                out.push(static_cast<std::uint8_t>(typeAt(p.first + k)), cellAt(p.first + k));
            } else {
                std::uint8_t type = 0;
                const std::int64_t cell = freshCell(p.first + k, type);
                out.push(type, cell);
            }
        }
    }
    out.values_.swap(values_);
    *this = std::move(out);
}

std::size_t CellColumn::memoryBytes() const {
    const Values& v = *values_;
    return type_.capacity() + narrowCells_.capacity() * sizeof(std::int32_t) +
           wideCells_.capacity() * sizeof(std::int64_t) + v.bytes.capacity() +
           v.start.capacity() * sizeof(std::uint32_t) + v.hasZeroByte.capacity() / 8 +
           (v.index ? v.index->memoryBytes() : 0);
}

} // namespace logdb
