// The log engine: one Access file, an in-memory SQLite database holding the tables that the
// query texts read (loaded on first use, brought up to date when the file changed), and query
// texts run there unchanged on a connection that may only read.
//
// The file is open only while it is read: a query that needs the file opens it, reads what
// changed, checks that what it read is one state of the file, and closes it again. Between
// queries the engine holds no handle on it, so the program that writes the log may replace,
// compact or delete it at any moment.
#pragma once

#include "data/error/AppError.h"
#include "data/logdb/LoadProgress.h"
#include "data/logdb/SourceAccess.h"
#include "data/logdb/SqliteHandles.h"
#include "data/logdb/StoreModule.h"
#include "data/logdb/TableLoader.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace logdb {

// The log file could not be opened, or what it holds never read as an Access file: the
// connection to it failed, not only the query.
class LogOpenError : public AppError {
public:
    using AppError::AppError;
};

class LogEngine {
public:
    // What the connection may do: query texts may only read; the engine's own loading
    // statements may also write its tables.
    enum class Mode { QueryTexts, OwnLoading };

    LogEngine(QString path, SourceAccess access);
    ~LogEngine();
    LogEngine(const LogEngine&) = delete;
    LogEngine& operator=(const LogEngine&) = delete;

    const QString& path() const { return path_; }

    // Makes the engine ready (an empty in-memory database). The file is opened by the queries
    // that need it. Throws AppError.
    void connect();
    bool isConnected() const { return db_ != nullptr; }

    // Compiles `text` for running, after bringing the tables it reads up to date with the file.
    // Only a single reading statement is accepted. A read that meets the file in a state that
    // cannot be read whole (a page beyond its end, a row count that disagrees with the rows, a
    // page that changed while it was read, a row that does not decode: it is being written) is
    // tried again after a short wait, for SourceAccess::tornReadPatienceNs; meanwhile the tables
    // loaded before stay as they were. Throws AppError naming what failed (LogOpenError when the
    // file itself could not be opened), jet::Stopped when the stop flag was raised.
    Statement prepare(const QString& text);

    // The first rows of `text` before the table it reads is loaded: the text runs on the
    // table's newest rows alone, those of its last pages (where rows are added), at least
    // `enough` of them. Only for a text that reads one table not loaded yet and asks for its
    // rows newest first (by the table's AutoNumber column, descending); for any other, or when
    // the file cannot be read so now, a null statement (prepare() then reads the file whole
    // and tells what failed). The statement's database lives until the next prepare. Throws
    // jet::Stopped when the stop flag was raised.
    Statement prepareNewest(const QString& text, std::uint64_t enough);
    // Lets go of what the last prepareNewest kept (the file, too, which it keeps open for the
    // prepare that follows it). Called at the end of every query.
    void endQuery();

    // Whether `text`, prepared, reads one loaded table's rows as they are (see PlainScan.h):
    // its result is then the rows of lastScan() once its first step began the scan, in order.
    bool isPlainScan(const QString& text, int columns);
    // The rows the last scan of a loaded table went through (set as a statement's first step
    // begins its scan).
    const StoreRegistry::Scan& lastScan() const { return stores_->lastScan; }

    // The flag that stops the engine's work (reading tables, waiting for the file, putting rows
    // in order, running a statement) while it is set here: once raised, that work ends with
    // jet::Stopped soon, at any size of the log, and leaves the loaded tables as they were.
    // Null: nothing stops it, and calls on the file are waited for on the calling thread.
    void setStopFlag(std::shared_ptr<const std::atomic<bool>> stop);
    // Where the engine says, on its thread, how reading the file goes: the text for the user
    // (the log is being written, does not answer, was replaced), empty when there is nothing
    // to say any more.
    void setNoteFunction(std::function<void(const QString& note)> note);
    // Where the engine counts the rows of a whole table read (or null).
    void setLoadProgress(std::shared_ptr<LoadProgress> progress);
    // The time now in linear days, for the DaysOut column (tests set a fixed one); null: the
    // system clock.
    void setClock(std::function<double()> now);

    // For tests and the benchmark: how many table loads the engine has done so far, and the
    // tables now loaded (as stored in the file).
    int loadCount() const { return loadCount_; }
    // How many of those loads brought a loaded table up to date reading only what changed.
    int refreshCount() const { return refreshCount_; }
    // How many reads met the file in a state that could not be read whole, and were tried again.
    int tornReadCount() const { return tornReadCount_; }
    std::set<std::string> loadedTables() const;
    sqlite3* handle() const { return db_.get(); }
    // Bytes held by the loaded tables (for the benchmark).
    std::size_t tableBytes() const;

private:
    class Session;
    struct TornRead;
    // A table's rows and where they came from in the file.
    struct Table {
        // The rows; with `changes`, the rows those changes apply to.
        std::shared_ptr<TableStore> store;
        jet::TableTrace trace;
        bool incremental = false; // only the pages that changed were read
        // A read of what changed, not yet applied to `store`: it is applied once the read has
        // proved to be one state of the file, so that the check follows the read at once.
        std::shared_ptr<TableChanges> changes;
    };

    Statement prepareOnce(const QString& text);
    // Whether the file may have changed since the tables were read.
    bool fileChanged();
    // The file's stamp now (a call that waits as calls on the file do).
    FileStamp currentStamp() const;
    // Reads every loaded table again, reading only the pages that changed.
    void refreshLoaded(Session& session);
    bool loadMissingTable(Session& session, const std::string& missing);
    // Reads `name` as `info` describes it, from the rows of an earlier read where pages did not
    // change. Throws TornRead when the file cannot be read whole now.
    Table readTable(Session& session, const std::string& name, const jet::TableInfo& info);
    // Makes the tables read the engine's tables, once the read has proved to be one state.
    void commit(Session& session, std::map<std::string, Table>& read);
    // Applies a table's changes to a store of its own (not the one a query reads).
    static void settle(Table& table);
    // Keeps what the check of a torn read found, for the next try.
    void keepCheck(const jet::Database& source);
    // Gives a new open of the file that check's pages to take as read, but the written ones.
    void handOverCheck(jet::Database& source);
    // Keeps what a torn read gave, for the next try.
    void keepDraft(const std::string& name, Table table);
    void resetDatabase();
    // A new in-memory database for query texts over the tables of `stores`.
    DbHandle openDatabase(const std::shared_ptr<StoreRegistry>& stores);
    Statement prepareNewestOnce(const QString& text, std::uint64_t enough);
    // Waits `ns` before the next try, then on while the file's stamp keeps changing (within
    // the longest wait), looking at the stop flag. Returns whether the file was written
    // meanwhile.
    bool pauseBeforeRetry(std::int64_t ns);
    void note(const QString& text) const;
    jet::FileWait fileWait() const;
    // Runs one of the engine's own statements; on failure throws AppError with `failure`
    // (which names the file) and the reason.
    void exec(const char* sql, const QString& failure);
    [[noreturn]] void failMissingColumn(const std::string& column, const QString& text) const;
    [[noreturn]] void failQuery(const QString& text, const QString& reason) const;

    QString path_;
    SourceAccess access_;
    DbHandle db_;
    std::shared_ptr<StoreRegistry> stores_; // the loaded tables, read through db_
    std::map<std::string, Table> tables_;   // the loaded tables, by their names in the file
    // Reads that proved torn: their rows by page, so that the next try decodes only the pages
    // that are not the same again.
    std::map<std::string, Table> drafts_;
    std::set<std::string> views_;
    FileStamp stamp_;        // of the file when the tables were last read whole
    bool stampRacy_ = false; // the file may have changed within the stamp's resolution
    bool mustRead_ = false;  // the last read failed: read again whatever the stamp says
    jet::FileIdentity file_; // the file last read whole
    // The pages as the check of a torn read found them, in the file `checkedFile_`: the next
    // try reads only the pages whose bytes are not those of that read, and the written ones.
    std::vector<std::uint64_t> checked_;
    jet::FileIdentity checkedFile_;
    // Pages of `checkedFile_` that checks found changed: where its writer writes.
    std::set<std::uint32_t> writtenPages_;
    bool everRead_ = false; // the file was read whole once
    int loadCount_ = 0;
    int refreshCount_ = 0;
    int tornReadCount_ = 0;
    Mode mode_ = Mode::QueryTexts;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::function<double()> now_;
    std::function<void(const QString&)> note_;
    std::shared_ptr<LoadProgress> progress_;
    // The database of the last prepareNewest statement, over the newest rows it read.
    std::shared_ptr<StoreRegistry> newestStores_;
    DbHandle newestDb_;
    std::unique_ptr<Session> newestSession_;
};

} // namespace logdb
