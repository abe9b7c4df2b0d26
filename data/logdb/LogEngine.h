// The log engine: one Access file, an in-memory SQLite database holding the tables that the
// query texts read (loaded on first use, loaded afresh when the file changed), and query texts
// run there unchanged on a connection that may only read.
#pragma once

#include "data/logdb/SourceAccess.h"
#include "data/logdb/SqliteHandles.h"
#include "data/logdb/StoreModule.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace logdb {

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

    // Opens the file (checks that it is an Access file). Throws AppError.
    void connect();
    bool isConnected() const { return source_ != nullptr; }

    // Compiles `text` for running, after loading the tables it reads (again, if the file
    // changed since they were loaded). Only a single reading statement is accepted. A table
    // read while the file changed is thrown away and the file read afresh, a few times at
    // most. Throws AppError naming what failed.
    Statement prepare(const QString& text);

    // The flag that stops the engine's work (reading tables, putting rows in order, running a
    // statement) while it is set here: once raised, that work ends with jet::Stopped soon,
    // at any size of the log, and leaves the loaded tables as they were. Null: nothing stops it.
    void setStopFlag(std::shared_ptr<const std::atomic<bool>> stop);

    // For tests and the benchmark: how many table loads the engine has done so far, and the
    // tables now loaded (as stored in the file).
    int loadCount() const { return loadCount_; }
    // How many of those loads brought a loaded table up to date reading only what changed.
    int refreshCount() const { return refreshCount_; }
    std::set<std::string> loadedTables() const { return loaded_; }
    sqlite3* handle() const { return db_.get(); }
    // Bytes held by the loaded tables (for the benchmark).
    std::size_t tableBytes() const;

private:
    Statement prepareOnce(const QString& text);
    void reopenIfChanged();
    // Brings every loaded table up to date with the changed file, reading only the pages
    // that changed; false (and the tables are to be loaded afresh) when that cannot be done.
    bool refreshLoaded();
    bool changedSinceOpened() const;
    [[noreturn]] void discardChangedRead();
    void resetDatabase();
    // Runs one of the engine's own statements; on failure throws AppError with `failure`
    // (which names the file) and the reason.
    void exec(const char* sql, const QString& failure);
    bool loadMissingTable(const std::string& missing, const QString& text);
    [[noreturn]] void failMissingColumn(const std::string& column, const QString& text) const;
    [[noreturn]] void failQuery(const QString& text, const QString& reason) const;

    QString path_;
    SourceAccess access_;
    DbHandle db_;
    std::shared_ptr<StoreRegistry> stores_; // the loaded tables, read through db_
    std::unique_ptr<jet::Database> source_;
    FileStamp stamp_;        // of the file when `source_` was opened
    bool stampRacy_ = false; // the file may have changed within the stamp's resolution
    std::set<std::string> loaded_;
    std::map<std::string, jet::TableTrace> traces_; // of the loaded tables' reads
    std::set<std::string> views_;
    int loadCount_ = 0;
    int refreshCount_ = 0;
    Mode mode_ = Mode::QueryTexts;
    std::shared_ptr<const std::atomic<bool>> stop_;
};

} // namespace logdb
