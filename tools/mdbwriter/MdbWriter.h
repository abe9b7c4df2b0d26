// Writes Jet 4 (Access 2000-2003) .mdb files: test data, benchmark input and the demo log.
// Plain C++, no Qt. Files hold a catalog (MSysObjects) and any number of user tables, rows
// on data pages, long values on LVAL pages, and can carry rows left deleted or moved to an
// overflow page the way Access leaves them after deletes and updates.
#pragma once

#include "data/jet/JetTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mdbwriter {

// Every failure of the writer; the message says what is wrong.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ColumnDef {
    std::string name; // UTF-8, at most 64 characters
    jet::ColumnType type = jet::ColumnType::Long;
    std::uint16_t size = 0;      // Text: characters (1-255, 0 = 255); Binary: bytes; else unused
    bool autoNumber = false;     // Long only: the writer numbers rows left null
    std::uint8_t precision = 18; // Decimal only
    std::uint8_t scale = 0;      // Decimal only
};

struct TableDef {
    std::string name; // UTF-8, at most 64 characters
    std::vector<ColumnDef> columns;
};

// One value to store. The kind must suit the column: Int for Byte/Integer/Long, Money for
// Currency (amount times 10000), Double for Single/Double, DateTime for Date/Time (days since
// 1899-12-30), Decimal for Decimal (text such as "-12.34"), Text for Text/Memo (UTF-8),
// Bytes for OLE/Binary, Guid for Replication ID (text "{XXXXXXXX-XXXX-...}"), Bool for Yes/No.
struct Cell {
    enum class Kind : std::uint8_t {
        Null,
        Bool,
        Int,
        Money,
        Double,
        DateTime,
        Decimal,
        Text,
        Bytes,
        Guid
    };
    Kind kind = Kind::Null;
    std::int64_t i = 0; // Bool, Int, Money
    double d = 0.0;     // Double, DateTime
    std::string s;      // Decimal, Text, Bytes, Guid

    static Cell null() { return {}; }
    static Cell boolean(bool v) { return make(Kind::Bool, v ? 1 : 0, 0.0, {}); }
    static Cell integer(std::int64_t v) { return make(Kind::Int, v, 0.0, {}); }
    static Cell money(std::int64_t tenThousandths) {
        return make(Kind::Money, tenThousandths, 0.0, {});
    }
    static Cell real(double v) { return make(Kind::Double, 0, v, {}); }
    static Cell dateTime(double accessDays) { return make(Kind::DateTime, 0, accessDays, {}); }
    static Cell decimal(std::string text) { return make(Kind::Decimal, 0, 0.0, std::move(text)); }
    static Cell text(std::string utf8) { return make(Kind::Text, 0, 0.0, std::move(utf8)); }
    static Cell bytes(std::string raw) { return make(Kind::Bytes, 0, 0.0, std::move(raw)); }
    static Cell guid(std::string text) { return make(Kind::Guid, 0, 0.0, std::move(text)); }
    bool isNull() const { return kind == Kind::Null; }
    bool operator==(const Cell& o) const {
        return kind == o.kind && i == o.i && d == o.d && s == o.s;
    }

private:
    static Cell make(Kind k, std::int64_t i, double d, std::string s) {
        Cell c;
        c.kind = k;
        c.i = i;
        c.d = d;
        c.s = std::move(s);
        return c;
    }
};

using Row = std::vector<Cell>;

// How a row is left in the file. Deleted: its row-offset entry carries 0x8000 and it is not
// counted. Moved: the home entry carries 0x4000 and holds a pointer to the row's bytes on an
// overflow page, whose entry carries 0x8000.
enum class RowState : std::uint8_t { Live, Deleted, Moved };

// Hands rows to the writer one at a time, so millions of rows need no memory.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Called once before the first row with the number the table's autonumber column gives
    // the next row; every row, deleted ones too, uses up one number.
    virtual void start(std::int64_t nextAutoNumber) { (void)nextAutoNumber; }
    // Fills `row` (one cell per column; an autonumber column left null is numbered by the
    // writer) and `state`. Returns false when there are no more rows.
    virtual bool next(Row& row, RowState& state) = 0;
};

// Rows held in memory (tests, small files).
class VectorRowSource : public RowSource {
public:
    explicit VectorRowSource(std::vector<Row> rows, std::vector<RowState> states = {})
        : rows_(std::move(rows)), states_(std::move(states)) {}
    bool next(Row& row, RowState& state) override {
        if (pos_ >= rows_.size())
            return false;
        row = rows_[pos_];
        state = pos_ < states_.size() ? states_[pos_] : RowState::Live;
        ++pos_;
        return true;
    }

private:
    std::vector<Row> rows_;
    std::vector<RowState> states_;
    std::size_t pos_ = 0;
};

struct WriteOptions {
    // Store Text and Memo columns with Jet 4 Unicode compression where it saves room; off:
    // plain UTF-16 throughout.
    bool compressText = true;
    // Long values (Memo, OLE) up to this many stored bytes stay inside their row; longer ones
    // go to one LVAL page or, beyond one page, to a chain of them.
    std::uint32_t inlineLongValueLimit = 200;
    // The order Access sorts texts in, a Windows locale id (1033: Access's "General" order,
    // 1053: Swedish/Finnish; 0: none named). A new file keeps it in its header and in every
    // Text and Memo column; rows appended later do not change it.
    std::uint16_t sortOrder = 1033;
    // The order the Text and Memo columns of the user's tables keep instead, when given (0: they
    // name none, and a reader takes the header's).
    std::optional<std::uint16_t> columnSortOrder;
    // Told the number of each page as it is written (appendRows, editRows), so that a test can
    // put the same pages over another copy of the file in an order of its own.
    std::function<void(std::uint32_t page)> pageWritten;
};

struct TableStats {
    std::string name;
    std::uint32_t definitionPage = 0;  // first table-definition page (the catalog's Id)
    std::uint32_t definitionPages = 0; // pages the definition spans
    std::uint64_t liveRows = 0;        // the row count kept in the definition
    std::uint64_t deletedRows = 0;
    std::uint64_t movedRows = 0;
    std::uint32_t dataPages = 0; // in the usage map, overflow pages included
    std::uint32_t longValuePages = 0;
    bool referenceUsageMap = false; // false: the map is stored inline in its row
    std::int64_t lastAutoNumber = 0;
};

struct TableInput {
    TableDef def;
    RowSource* rows = nullptr; // may be null: an empty table
};

// Writes a new file at `path` (replacing any file there only once the new one is complete).
// Throws WriteError on a bad description, a value that does not suit its column, or I/O.
std::vector<TableStats> createDatabase(const std::string& path,
                                       const std::vector<TableInput>& tables,
                                       const WriteOptions& options = {});

// Appends rows to a table of a file this writer made: new data pages, updated row count,
// usage map and autonumber. The table is found by name without regard to letter case. The
// returned liveRows is the table's new row count; deletedRows and movedRows count this call's.
TableStats appendRows(const std::string& path, const std::string& table, RowSource& rows,
                      const WriteOptions& options = {});

// One change to a row of a table, named by the value of the table's autonumber column, as the
// program that keeps a log makes them in place.
struct RowEdit {
    enum class Kind : std::uint8_t {
        Update, // new values; in place when they take the row's room exactly, else moved
        Delete, // the row is flagged deleted and no longer counted
        Move,   // new values (or the old ones again) on a new overflow page at the file's end
    };
    Kind kind = Kind::Update;
    std::int64_t id = 0;
    Row values; // Update, Move: every column's value (the autonumber column's is kept)
};

// Applies `edits` to a table of a file this writer made (found without regard to letter
// case). Throws WriteError when a row is not found or a value does not suit its column.
TableStats editRows(const std::string& path, const std::string& table,
                    const std::vector<RowEdit>& edits, const WriteOptions& options = {});

// The columns of a table of a file this writer made (found without regard to letter case).
TableDef readTableDefinition(const std::string& path, const std::string& table);

} // namespace mdbwriter
