// One column of cells held compactly, for the loaded tables and for query results alike: per
// cell a SQLite type byte (none while every cell has the same type) and eight bytes (an
// integer, a double's bits, or the number of a stored text or blob; four while every cell's
// fits in four), and the texts and blobs in one buffer, each followed by a zero byte.
// A text or blob that the column holds already is found and kept once (a log repeats its
// users and serial numbers). No object per row or per cell: a million rows cost little more
// than their data, and any cell is read directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace logdb {

class CellColumn {
public:
    // How hard the column looks for a text or blob it holds already.
    enum class Repeats : std::uint8_t {
        KeepOnce,     // always: each distinct value is stored once
        WhileWorthIt, // until the column holds many values, most of them distinct
    };

    explicit CellColumn(Repeats repeats = Repeats::KeepOnce);
    ~CellColumn();
    CellColumn(CellColumn&&) noexcept;
    CellColumn& operator=(CellColumn&&) noexcept;
    // A copy of every cell and value (for a table whose cells a result still holds).
    CellColumn(const CellColumn& other);
    CellColumn& operator=(const CellColumn&) = delete;

    // Room for `rows` cells without regrowing.
    void reserve(std::size_t rows);
    void appendNull();
    void appendInteger(std::int64_t value);
    void appendDouble(double value);
    void appendText(std::string_view utf8);
    void appendBlob(std::string_view bytes);

    std::size_t size() const { return size_; }
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int typeAt(std::size_t row) const { return type_.empty() ? uniform_ : type_[row]; }
    // The cell's eight bytes as they are: an integer, a double's bits or a value's number.
    std::int64_t cellAt(std::size_t row) const {
        return wide_ ? wideCells_[row] : narrowCells_[row];
    }
    double doubleAt(std::size_t row) const;
    // A number cell's value, an integer as a double; none for any other cell.
    std::optional<double> numberAt(std::size_t row) const;
    // The number of a text's or blob's stored value, and its bytes.
    std::uint32_t valueNumberAt(std::size_t row) const {
        return static_cast<std::uint32_t>(cellAt(row));
    }
    std::string_view bytesAt(std::size_t row) const { return value(valueNumberAt(row)); }

    // The stored texts and blobs, numbered from 0 in the order they were first stored. Each is
    // followed by a zero byte in memory, which stays where it is once the column is complete.
    std::size_t valueCount() const;
    std::string_view value(std::uint32_t number) const;
    // Whether the value holds a zero byte of its own (so it does not end at the first one).
    bool valueHasZeroByte(std::uint32_t number) const;

    // Asks the processor to bring a row's cell into its cache ahead of reading it, in three
    // steps each of which reads only what the step before brought: the cell (0), where its
    // text or blob is kept (1), the value's bytes (2). For rows read in no order of memory.
    void prefetch(std::size_t row, int step) const;

    // One run of cells: `count` cells from `first` on, of this column as it is (kept) or of
    // another column.
    struct Piece {
        bool kept = true;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // Makes the column's cells `pieces` in order, the pieces that are not kept taken from
    // `fresh`; texts and blobs of `fresh` are stored here. Kept cells that stay where they are
    // are not moved.
    void splice(const std::vector<Piece>& pieces, const CellColumn& fresh);

    // Bytes held, for the benchmarks.
    std::size_t memoryBytes() const;

private:
    struct Values;
    std::uint32_t store(std::string_view bytes);
    void push(std::uint8_t type, std::int64_t cell);
    void set(std::size_t row, std::uint8_t type, std::int64_t cell);
    // From one type for all cells to a type per cell; from four bytes a cell to eight.
    void splitTypes();
    void widen();
    // Keeps the first `rows` cells.
    void truncate(std::size_t rows);

    std::size_t size_ = 0;
    std::size_t room_ = 0;           // cells reserved
    std::vector<std::uint8_t> type_; // empty while every cell is of type `uniform_`
    std::uint8_t uniform_ = 0;
    bool wide_ = false;
    std::vector<std::int32_t> narrowCells_; // while every cell fits in 32 bits
    std::vector<std::int64_t> wideCells_;
    std::unique_ptr<Values> values_;
};

} // namespace logdb
