// The gage check-out log table and deterministic rows for it: every row is a pure function
// of the seed and its ID, so a test can recompute what a file holds.
#pragma once

#include "tools/mdbwriter/MdbWriter.h"

#include <cstdint>

namespace mdbwriter {

// How a log is shaped: how many serial numbers and users its entries draw from, how their
// names look, and how many entries are not checked in yet. The defaults give the writer's
// classic log (400 gages, 20 users with plain ASCII names, 3% still out).
struct LogShape {
    std::uint64_t serials = 400;  // distinct gages, each with a serial number of its own
    std::uint64_t users = 20;     // distinct users
    unsigned nameLength = 0;      // users' names lengthened to at least this many characters
    unsigned nonAsciiPercent = 0; // share of the users whose names hold non-ASCII letters
    unsigned openPercent = 3;     // share of the entries with an empty CheckInTime

    bool classic() const {
        return serials == 400 && users == 20 && nameLength == 0 && nonAsciiPercent == 0;
    }
};

struct GageOptions {
    std::uint64_t seed = 1;
    std::uint64_t rows = 0;    // live rows
    std::uint64_t deleted = 0; // further rows, spread among them, left deleted
    std::uint64_t moved = 0;   // of the live rows, how many sit on overflow pages
    bool extraColumns =
        false; // Yes/No, Byte, Integer, Currency, Single, Double, Decimal, Memo, OLE, GUID
    bool nastyTexts = false; // non-ASCII names, apostrophes, nulls, empty texts, "%", "_", "*"
    LogShape shape;
};

// SerialNumber Text(50), GageUser Text(50), CheckOutTime, CheckInTime (null while out), GageID
// Long, ID AutoNumber; then, with `extraColumns`: Calibrated, Station, Shift, Fee, Temperature,
// Reading, Deviation, Notes, Photo, RowGuid.
TableDef gageCheckOutTable(bool extraColumns);

// The row with this ID (the ID cell is filled in too), of a log of the classic shape.
Row gageRow(std::uint64_t seed, std::int64_t id, bool extraColumns, bool nastyTexts);
// The row with this ID of a log of `options` (its seed, columns, texts and shape).
Row gageRow(const GageOptions& options, std::int64_t id);
// The name of user `index` (0-based, below shape.users) of a log of `options`.
std::string gageUserName(const GageOptions& options, std::uint64_t index);

// Which state the row at `position` (0-based, deleted rows included) of a run of `options`
// is left in. The states are spread evenly over the run.
RowState gageRowState(const GageOptions& options, std::uint64_t position);

// The rows of `options`, IDs following on from the table's autonumber.
class GageRowGenerator : public RowSource {
public:
    explicit GageRowGenerator(const GageOptions& options);
    void start(std::int64_t nextAutoNumber) override { nextId_ = nextAutoNumber; }
    bool next(Row& row, RowState& state) override;

private:
    GageOptions options_;
    std::uint64_t position_ = 0;
    std::int64_t nextId_ = 1;
};

} // namespace mdbwriter
