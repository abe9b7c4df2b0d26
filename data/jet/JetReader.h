// Read-only reader of Microsoft Access files: Jet 3 (Access 97), Jet 4 (Access 2000-2003)
// and unencrypted ACE (.accdb). It never writes to or locks the file.
#pragma once

#include "data/jet/FileWait.h"
#include "data/jet/JetTypes.h"
#include "data/jet/PageTrace.h"

#include <memory>
#include <string>
#include <vector>

namespace jet {

enum class Format { Jet3, Jet4, Ace12, Ace14, Ace15, Ace16, Ace17 };
const char* formatName(Format format);

class Database {
public:
    // Opens the file read-only and checks its header; throws jet::OpenError when the file
    // cannot be opened at all, jet::Error when it is unreadable, not an Access file, encrypted
    // or of an unsupported version. Every call on the file waits as `wait` says.
    static std::unique_ptr<Database> open(const std::string& path, const FileWait& wait = {});
    virtual ~Database() = default;

    virtual Format format() const = 0;
    virtual const std::string& path() const = 0;
    // The order the file's header names for its texts, a Windows locale id (see
    // Column::sortOrder); 0 when it names none.
    virtual std::uint16_t sortOrder() const { return 0; }
    // Which file was opened (not known: both parts 0).
    virtual FileIdentity identity() const { return {}; }
    // Whether every page read so far still holds the bytes it had when it was read: then what
    // was read is the file as it was at one moment, now. Reads those pages again; throws
    // jet::Error when that fails. A reader whose content cannot change says true.
    virtual bool unchangedSinceRead() { return true; }
    // Whether the file's path still names the file that was opened (not one put in its place
    // meanwhile, and it is not gone). A reader of no file says true.
    virtual bool stillAtItsPath() { return true; }
    // The pages as that check found them: a digest of each by page number (0: not read).
    virtual std::vector<std::uint64_t> checkedPages() const { return {}; }
    // The pages that check found changed since they were read.
    virtual std::vector<std::uint32_t> changedPages() const { return {}; }
    // Takes checkedPages() of an earlier open of this file, a moment ago, as what the pages
    // held when this read began: a traced read takes over the rows of an earlier read where a
    // page's digest is the same without reading the page. unchangedSinceRead() then checks
    // them as if they had been read.
    virtual void assumePages(std::vector<std::uint64_t> digests) { (void)digests; }

    // User tables (catalog entries of type 1 that are not system tables), in catalog order.
    virtual std::vector<std::string> tableNames() = 0;
    // Finds a user table by name without regard to letter case; throws jet::Error if absent.
    virtual TableInfo table(const std::string& name) = 0;
    // Walks every live row of the table in page order and hands it to the visitor.
    // Throws jet::Error on a malformed page, and when the number of rows read differs from
    // the count kept in the table definition.
    virtual void readRows(const std::string& name, RowVisitor& visitor) = 0;

    // Hands the live rows of the table's last pages to the visitor, the last page first, until
    // at least `enough` rows (or every row) were handed over; rows are added at a table's end,
    // so these are its newest ones. Returns false, handing over nothing, when the reader cannot
    // tell where rows were added. Throws jet::Error on a malformed page.
    virtual bool readNewestRows(const std::string& name, RowVisitor& visitor,
                                std::uint64_t enough) {
        (void)name;
        (void)visitor;
        (void)enough;
        return false;
    }

    // Reads the rows as readRows does and records in `trace` where they came from. Given the
    // trace of an earlier read of the table (of this file in an earlier state), the rows of
    // every page that did not change since are not decoded: the visitor keeps them
    // (keepPage) in their place instead. The rows come out exactly as readRows gives them.
    // A reader that keeps no traces reads every row and leaves `trace` empty.
    virtual void readRowsTraced(const std::string& name, const TableTrace* earlier,
                                TableTrace& trace, PageVisitor& visitor) {
        (void)earlier;
        trace = TableTrace();
        readRows(name, visitor);
    }
};

// A Currency amount (Value::i of a Money value, the amount times 10000) as exact text with
// four decimals, e.g. "-12.3400".
std::string moneyText(std::int64_t amount);

} // namespace jet
