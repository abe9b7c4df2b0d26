/*
 * Decides from SQLite's own compiled program whether a query is one bare scan of a virtual table.
 * The text is compiled under EXPLAIN, so stepping it lists instructions and reads no table rows.
 * Each instruction must either fit the expected scan or be on a short list of harmless ones; the
 * first that does neither ends the check with false.
 */
#include "data/logdb/PlainScan.h"

#include "data/logdb/SqliteHandles.h"

#include <cstring>
#include <set>
#include <string_view>

namespace logdb {
namespace {

// Instructions that only set up the scan, hand its rows over, or end the program.
bool harmless(std::string_view op) {
    // An opcode missing here makes the answer false, so add only ones that cannot drop, reorder or
    // alter rows.
    static const std::set<std::string_view> kOps = {
        "Init",    "Goto", "Halt",     "Transaction", "TableLock", "Integer", "Int64",
        "String8", "Null", "Variable", "Real",        "Noop",      "Explain",
    };
    return kOps.count(op) != 0;
}

} // namespace

bool isPlainScan(sqlite3* db, const std::string& text, int columns) {
    if (columns <= 0)
        return false;
    const std::string explain = "EXPLAIN " + text;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, explain.c_str(), static_cast<int>(explain.size()), &raw, nullptr) !=
        SQLITE_OK)
        return false;
    const Statement listing(raw);
    int opens = 0, filters = 0, nexts = 0, results = 0;
    int firstRegister = -1, nextColumn = 0;
    // The listing's columns are addr, opcode, p1, p2, p3, so the operands start at index 2.
    for (int rc = sqlite3_step(raw); rc == SQLITE_ROW; rc = sqlite3_step(raw)) {
        const auto* opText = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        const std::string_view op = opText ? opText : "";
        const int p1 = sqlite3_column_int(raw, 2);
        const int p2 = sqlite3_column_int(raw, 3);
        const int p3 = sqlite3_column_int(raw, 4);
        if (op == "VOpen") {
            ++opens;
        } else if (op == "VFilter") {
            ++filters;
        } else if (op == "VNext") {
            ++nexts;
        } else if (op == "VColumn") {
            // Column k into the k-th of consecutive registers, from column 0 on.
            if (p1 != 0 || p2 != nextColumn)
                return false;
            if (nextColumn == 0)
                firstRegister = p3;
            else if (p3 != firstRegister + nextColumn)
                return false;
            ++nextColumn;
        } else if (op == "ResultRow") {
            ++results;
            // With three columns read into registers 5, 6 and 7, the row must start at 5 and span
            // 3.
            if (p1 != firstRegister || p2 != columns || nextColumn != columns)
                return false;
        } else if (!harmless(op)) {
            return false;
        }
    }
    // These count instructions in the program, not runs of them: VNext appears once however many
    // rows the table has, while a join opens two cursors and fails.
    return opens == 1 && filters == 1 && nexts == 1 && results == 1;
}

} // namespace logdb
