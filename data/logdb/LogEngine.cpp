#include "data/logdb/LogEngine.h"

#include "data/error/AppError.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/PlainScan.h"
#include "data/logdb/StopCheck.h"
#include "data/logdb/TableLoader.h"
#include "data/logdb/TextFold.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace logdb {
namespace {

// A file whose modification time lies this close to when it was read may have changed again
// within the same time stamp (coarse file-system clocks, FAT's two seconds), so the next open
// reads it again rather than trust the stamp.
constexpr std::int64_t kRacyWindowNs = 3'000'000'000LL;

// No row takes fewer bytes of a file than this (its entry in the page's row-offset table and
// its column count), so a file cannot hold more rows than its size over this.
constexpr std::int64_t kLeastRowBytes = 4;

// Rows read between two looks at the stop flag while a table is read: a few hundred
// microseconds of work.
constexpr unsigned kRowsPerStopLook = 256;
// SQLite's own steps between two looks at it (counting, filters that SQLite evaluates).
constexpr int kSqliteStepsPerStopLook = 4096;

// The waits before a read that met the file being written is tried again: short while the file
// is being written (a writer is often done within milliseconds), growing to a tenth of a second
// while it is not, then on until the writer pauses, for a quarter of a second at most.
constexpr std::int64_t kFirstRetryWaitNs = 10'000'000LL;
constexpr std::int64_t kLongestFixedRetryWaitNs = 100'000'000LL;
constexpr std::int64_t kLongestRetryWaitNs = 250'000'000LL;
// A wait looks at the stop flag this often.
constexpr std::int64_t kPauseSliceNs = 10'000'000LL;
// Before the next try, the file's stamp stands still this long (the writer is between two
// writes), looked at this often; the try then has the writer's whole pause to read in.
constexpr std::int64_t kQuietBeforeRetryNs = 20'000'000LL;
constexpr std::int64_t kQuietLookNs = 4'000'000LL;
// Pages remembered as written by the file's writer, at most.
constexpr std::size_t kMostWrittenPages = 4096;

// What the status line says while the file is read.
const QString kBeingWritten =
    QStringLiteral("The log file is being written; reading it again\u2026");
const QString kNotAnswering = QStringLiteral("The log file does not answer; waiting for it\u2026");
const QString kReplaced =
    QStringLiteral("The log file was replaced by a new one since the last read");

// SQLite asks while it works whether to go on: not once the query has been abandoned.
int stopRequested(void* registry) {
    return static_cast<const StoreRegistry*>(registry)->stopped() ? 1 : 0;
}

// Query texts may only read. The engine's own loading switches the mode for its statements.
int authorize(void* arg, int action, const char*, const char*, const char*, const char*) {
    if (*static_cast<const LogEngine::Mode*>(arg) == LogEngine::Mode::OwnLoading)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

class ModeGuard {
public:
    ModeGuard(LogEngine::Mode& mode, LogEngine::Mode value) : mode_(mode), saved_(mode) {
        mode_ = value;
    }
    ~ModeGuard() { mode_ = saved_; }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

private:
    LogEngine::Mode& mode_;
    LogEngine::Mode saved_;
};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// The query text names `table` (as a word, in any letter case). A plain scan, not a regular
// expression: this runs on the engine thread, and with MinGW a thread that has matched a
// QRegularExpression crashes as it ends, freeing its per-thread JIT stack.
bool mentions(const QString& text, const QString& table) {
    if (table.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(table, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(table, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + table.size();
        if ((at == 0 || !isWordCharacter(text[at - 1])) &&
            (end == text.size() || !isWordCharacter(text[end])))
            return true;
    }
    return false;
}

// The table SQLite's "no such table" names in `message` (without its "main." schema), or
// nothing when the message is another.
std::string missingTable(const std::string& message) {
    const char* const kNoSuchTable = "no such table: ";
    if (!startsWith(message, kNoSuchTable))
        return {};
    std::string name = message.substr(std::strlen(kNoSuchTable));
    return startsWith(name, "main.") ? name.substr(5) : name;
}

bool onlySeparatorsLeft(const char* tail) {
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    }
    return true;
}

// Counts a whole table's read in the load progress (when there is one) while it lasts.
class CountedRead {
public:
    CountedRead(LoadProgress* progress, std::uint64_t tableRows) : progress_(progress) {
        if (!progress_)
            return;
        progress_->rowsRead = 0;
        progress_->tableRows = tableRows;
    }
    ~CountedRead() {
        if (progress_)
            progress_->tableRows = 0;
    }
    CountedRead(const CountedRead&) = delete;
    CountedRead& operator=(const CountedRead&) = delete;

    std::atomic<std::uint64_t>* rowsRead() const {
        return progress_ ? &progress_->rowsRead : nullptr;
    }

private:
    LoadProgress* progress_;
};

} // namespace

// A read that met the file in a state that cannot be read whole: it is tried again.
struct LogEngine::TornRead {
    QString reason;       // in words for the user
    bool opening = false; // the file's header or catalog, before any table
    std::string table;    // the table being read, when one was
};

// The file, opened at the first need and closed at the end of the query's preparation, and the
// check that what was read from it is one state of it.
class LogEngine::Session {
public:
    explicit Session(LogEngine& engine) : engine_(engine) {}

    jet::Database& database() {
        if (!db_)
            open();
        return *db_;
    }
    const FileStamp& stamp() const { return stamp_; }
    std::int64_t readAt() const { return readAt_; }
    jet::FileIdentity identity() const { return db_ ? db_->identity() : jet::FileIdentity(); }

    // Throws TornRead unless every page read is as it was and the path still names the file
    // read: what was read is then the log as it is now. (The file's stamp is not compared: a
    // write elsewhere in the file changes it without touching what was read.)
    void checkUnchanged() {
        if (!db_)
            return;
        bool same = false;
        try {
            same = db_->unchangedSinceRead();
            if (!same)
                engine_.keepCheck(*db_);
            same = same && db_->stillAtItsPath();
        } catch (const jet::Stopped&) {
            throw;
        } catch (const std::exception&) {
            same = false; // unreadable now, or gone: the next try tells which
        }
        if (!same)
            throw TornRead{QStringLiteral("it kept changing while it was read"), false, {}};
    }

private:
    void open() {
        const std::string path = engine_.path_.toStdString();
        readAt_ = engine_.access_.now();
        try {
            stamp_ = engine_.currentStamp();
        } catch (const jet::Stopped&) {
            throw;
        } catch (const std::exception& e) {
            if (engine_.everRead_)
                throw LogOpenError(
                    QStringLiteral("The check-out log \"%1\" is gone: it was deleted or renamed "
                                   "since it was last read (%2).")
                        .arg(engine_.path_, readReason(e, {path})));
            throw LogOpenError(QStringLiteral("Cannot open the check-out log \"%1\": %2")
                                   .arg(engine_.path_, readReason(e, {path})));
        }
        try {
            db_ = engine_.access_.open(path, engine_.fileWait());
        } catch (const jet::Stopped&) {
            throw;
        } catch (const jet::OpenError& e) {
            throw LogOpenError(QStringLiteral("Cannot open the check-out log \"%1\": %2")
                                   .arg(engine_.path_, readReason(e, {path})));
        } catch (const std::bad_alloc& e) {
            throw LogOpenError(QStringLiteral("Cannot open the check-out log \"%1\": %2")
                                   .arg(engine_.path_, readReason(e, {path})));
        } catch (const std::exception& e) {
            throw TornRead{readReason(e, {path}), true, {}};
        }
        if (!db_)
            throw LogOpenError(
                QStringLiteral("Cannot open the check-out log \"%1\"").arg(engine_.path_));
        engine_.handOverCheck(*db_);
    }

    LogEngine& engine_;
    std::unique_ptr<jet::Database> db_;
    FileStamp stamp_;
    std::int64_t readAt_ = 0;
};

LogEngine::LogEngine(QString path, SourceAccess access)
    : path_(std::move(path)), access_(std::move(access)) {}

LogEngine::~LogEngine() = default;

void LogEngine::exec(const char* sql, const QString& failure) {
    ModeGuard loading(mode_, Mode::OwnLoading);
    char* err = nullptr;
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db_.get());
        sqlite3_free(err);
        throw AppError(QStringLiteral("%1: %2.").arg(failure, sqliteReason(rc, msg)));
    }
}

void LogEngine::resetDatabase() {
    // A fresh in-memory database rather than dropped tables: it gives all memory back.
    tables_.clear();
    drafts_.clear();
    views_.clear();
    db_.reset();
    stores_ = std::make_shared<StoreRegistry>();
    stores_->stop = stop_;
    stores_->now = now_;
    db_ = openDatabase(stores_);
    // Sorts of a whole log stay in memory in one piece rather than in many merged runs.
    exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -131072",
         QStringLiteral("Cannot open the check-out log \"%1\"").arg(path_));
}

DbHandle LogEngine::openDatabase(const std::shared_ptr<StoreRegistry>& stores) {
    sqlite3* raw = nullptr;
    // One thread at a time uses the connection: SQLite need not lock it at every call.
    const int rc =
        sqlite3_open_v2(":memory:", &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK || installTextFunctions(raw) != SQLITE_OK ||
        installStoreModule(raw, stores) != SQLITE_OK) {
        const int code = raw ? sqlite3_errcode(raw) : SQLITE_NOMEM;
        throw AppError(
            QStringLiteral("Cannot open the check-out log \"%1\": %2.")
                .arg(path_, sqliteReason(code, raw ? sqlite3_errmsg(raw) : std::string())));
    }
    sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_set_authorizer(raw, authorize, &mode_);
    sqlite3_progress_handler(raw, kSqliteStepsPerStopLook, stopRequested, stores.get());
    return db;
}

void LogEngine::setClock(std::function<double()> now) {
    now_ = std::move(now);
    if (stores_)
        stores_->now = now_;
    if (newestStores_)
        newestStores_->now = now_;
}

void LogEngine::setStopFlag(std::shared_ptr<const std::atomic<bool>> stop) {
    stop_ = std::move(stop);
    if (stores_)
        stores_->stop = stop_;
    if (newestStores_)
        newestStores_->stop = stop_;
}

void LogEngine::setNoteFunction(std::function<void(const QString&)> note) {
    note_ = std::move(note);
}

void LogEngine::setLoadProgress(std::shared_ptr<LoadProgress> progress) {
    progress_ = std::move(progress);
}

void LogEngine::note(const QString& text) const {
    if (note_)
        note_(text);
}

jet::FileWait LogEngine::fileWait() const {
    jet::FileWait wait;
    wait.stop = stop_;
    wait.patience = access_.fileCallPatience;
    wait.answering = [this](bool answering) {
        note(answering ? QString() : kNotAnswering);
    };
    return wait;
}

FileStamp LogEngine::currentStamp() const {
    return jet::callFileSystem<FileStamp>(
        fileWait(), [stamp = access_.stamp, path = path_.toStdString()] { return stamp(path); });
}

std::set<std::string> LogEngine::loadedTables() const {
    std::set<std::string> names;
    for (const auto& entry : tables_)
        names.insert(entry.first);
    return names;
}

std::size_t LogEngine::tableBytes() const {
    std::size_t total = 0;
    if (stores_) {
        for (const auto& entry : stores_->tables)
            total += entry.second->memoryBytes();
    }
    return total;
}

void LogEngine::connect() {
    resetDatabase();
    stamp_ = FileStamp();
    stampRacy_ = false;
    mustRead_ = false;
    file_ = jet::FileIdentity();
    everRead_ = false;
}

bool LogEngine::fileChanged() {
    FileStamp now;
    try {
        now = currentStamp();
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::exception&) {
        return true; // gone or unreadable now: opening it tells which
    }
    return now != stamp_ || stampRacy_;
}

void LogEngine::keepCheck(const jet::Database& source) {
    if (!(source.identity() == checkedFile_))
        writtenPages_.clear();
    checked_ = source.checkedPages();
    checkedFile_ = source.identity();
    const std::vector<std::uint32_t> changed = source.changedPages();
    // A writer that writes everywhere (a compaction) leaves no pages worth telling apart.
    if (writtenPages_.size() + changed.size() > kMostWrittenPages)
        writtenPages_.clear();
    writtenPages_.insert(changed.begin(), changed.end());
}

void LogEngine::handOverCheck(jet::Database& source) {
    if (!checked_.empty() && source.identity() == checkedFile_) {
        // Pages the writer has been changing are read again, not taken as the check found
        // them: a write since that check has most likely changed them once more.
        for (const std::uint32_t page : writtenPages_) {
            if (page < checked_.size())
                checked_[page] = 0;
        }
        source.assumePages(std::move(checked_));
    }
    checked_.clear();
}

bool LogEngine::pauseBeforeRetry(std::int64_t ns) {
    // The stamp, or none when the file is gone or does not answer (the next try tells which).
    auto stampNow = [this]() -> std::optional<FileStamp> {
        try {
            return currentStamp();
        } catch (const jet::Stopped&) {
            throw;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    std::optional<FileStamp> last = stampNow();
    for (std::int64_t left = ns; left > 0; left -= kPauseSliceNs) {
        if (stop_ && stop_->load(std::memory_order_relaxed))
            throw jet::Stopped();
        access_.pause(std::min(left, kPauseSliceNs));
    }
    // Then on while the file is still being written, within the longest wait in all. The stamp
    // only times the next try: whether a read was whole is told by its pages alone.
    bool written = false;
    for (std::int64_t still = 0, waited = ns;
         last && still < kQuietBeforeRetryNs && waited < kLongestRetryWaitNs;
         waited += kQuietLookNs) {
        if (stop_ && stop_->load(std::memory_order_relaxed))
            throw jet::Stopped();
        access_.pause(kQuietLookNs);
        const std::optional<FileStamp> now = stampNow();
        if (now && *now != *last) {
            written = true;
            still = 0;
        } else {
            still += kQuietLookNs;
        }
        last = now;
    }
    if (stop_ && stop_->load(std::memory_order_relaxed))
        throw jet::Stopped();
    return written;
}

LogEngine::Table LogEngine::readTable(Session& session, const std::string& name,
                                      const jet::TableInfo& info) {
    StopCheck stop(stop_.get(), kRowsPerStopLook);
    jet::Database& source = session.database();
    try {
        checkColumns(db_.get(), info);
        // The rows of an earlier read (a torn one first: it is the more recent) where the
        // pages are the same; the rest decoded.
        const auto draft = drafts_.find(name);
        const auto loaded = tables_.find(name);
        const Table* base = draft != drafts_.end()    ? &draft->second
                            : loaded != tables_.end() ? &loaded->second
                                                      : nullptr;
        if (base && base->trace.definition != 0) {
            auto changes = std::make_shared<TableChanges>();
            if (readChanges(*base->store, source, info, base->trace, *changes, stop))
                return Table{base->store, {}, true, std::move(changes)};
        }
        Table whole;
        const std::int64_t room = std::max<std::int64_t>(session.stamp().size, 0) / kLeastRowBytes;
        const CountedRead counted(progress_.get(), info.rowCount);
        StopCheck counting(stop_.get(), kRowsPerStopLook, counted.rowsRead());
        whole.store =
            logdb::readTable(source, info, static_cast<std::size_t>(room), whole.trace, counting);
        return whole;
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::bad_alloc& e) {
        throw AppError(QStringLiteral("Cannot read the table \"%1\" in \"%2\": %3.")
                           .arg(qs(name), path_, readReason(e, {path_.toStdString()})));
    } catch (const std::exception& e) {
        throw TornRead{readReason(e, {path_.toStdString(), source.path()}, name), false, name};
    }
}

void LogEngine::settle(Table& table) {
    if (!table.changes)
        return;
    auto store = std::make_shared<TableStore>(*table.store); // shares the cells until changed
    applyChanges(*store, *table.changes);
    table.store = std::move(store);
    table.trace = std::move(table.changes->trace);
    table.changes.reset();
}

void LogEngine::keepDraft(const std::string& name, Table table) {
    try {
        settle(table);
        drafts_[name] = std::move(table);
    } catch (const std::bad_alloc&) {
        drafts_.erase(name); // the next try reads without it
    }
}

void LogEngine::commit(Session& session, std::map<std::string, Table>& read) {
    ModeGuard loading(mode_, Mode::OwnLoading);
    for (auto& [name, table] : read) {
        const auto live = stores_->tables.find(name);
        try {
            if (table.changes && live != stores_->tables.end() && live->second == table.store) {
                // What changed goes into the table queries read (a result holding its rows
                // keeps them: the table copies them first).
                applyChanges(*table.store, *table.changes);
                table.trace = std::move(table.changes->trace);
                table.changes.reset();
            } else {
                settle(table);
                if (live != stores_->tables.end() && live->second->sameColumnsAs(*table.store)) {
                    live->second->takeRows(std::move(*table.store));
                    table.store = live->second;
                } else {
                    addTable(db_.get(), *stores_, name, table.store);
                }
            }
        } catch (const std::exception& e) {
            throw AppError(QStringLiteral("Cannot read the table \"%1\" in \"%2\": %3.")
                               .arg(qs(name), path_, readReason(e, {path_.toStdString()})));
        }
        ++loadCount_;
        if (table.incremental)
            ++refreshCount_;
        drafts_.erase(name);
        tables_[name] = std::move(table);
    }
    stamp_ = session.stamp();
    stampRacy_ = session.readAt() - stamp_.mtimeNs < kRacyWindowNs;
    mustRead_ = false;
    const jet::FileIdentity file = session.identity();
    const bool replaced = everRead_ && file_.known() && file.known() && file != file_;
    file_ = file;
    everRead_ = true;
    note(replaced ? kReplaced : QString());
}

void LogEngine::refreshLoaded(Session& session) {
    jet::Database& source = session.database();
    std::vector<std::string> names;
    try {
        names = source.tableNames();
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::exception& e) {
        throw TornRead{readReason(e, {path_.toStdString(), source.path()}), true, {}};
    }
    std::map<std::string, Table> read;
    bool gone = false;
    for (const auto& entry : tables_) {
        const std::string& name = entry.first;
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            gone = true; // the query loads the tables it reads anew
            continue;
        }
        jet::TableInfo info;
        try {
            info = source.table(name);
        } catch (const jet::Stopped&) {
            throw;
        } catch (const std::exception& e) {
            throw TornRead{readReason(e, {path_.toStdString(), source.path()}, name), false, name};
        }
        read.emplace(name, readTable(session, name, info));
    }
    try {
        session.checkUnchanged();
    } catch (const TornRead&) {
        for (auto& entry : read)
            keepDraft(entry.first, std::move(entry.second));
        throw;
    }
    if (gone) {
        resetDatabase();
        read.clear();
    }
    commit(session, read);
}

bool LogEngine::loadMissingTable(Session& session, const std::string& missing) {
    jet::Database& source = session.database();
    std::string stored;
    try {
        for (const std::string& name : source.tableNames()) {
            if (qs(name).compare(qs(missing), Qt::CaseInsensitive) == 0) {
                stored = name;
                break;
            }
        }
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::exception& e) {
        throw TornRead{readReason(e, {path_.toStdString(), source.path()}), true, {}};
    }
    if (stored.empty()) {
        session.checkUnchanged(); // the catalog may have been read while it was written
        return false;
    }
    jet::TableInfo info;
    try {
        info = source.table(stored);
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::exception& e) {
        throw TornRead{readReason(e, {path_.toStdString(), source.path()}, stored), false, stored};
    }
    std::map<std::string, Table> read;
    read.emplace(stored, readTable(session, stored, info));
    try {
        session.checkUnchanged();
    } catch (const TornRead&) {
        keepDraft(stored, std::move(read[stored]));
        throw;
    }
    commit(session, read);
    if (sqlite3_stricmp(stored.c_str(), missing.c_str()) != 0) {
        // Names that differ in the case of non-ASCII letters only: SQLite matches table names
        // ignoring ASCII case alone, so the name as written reaches the table through a view.
        const std::string view = "CREATE VIEW " + quoteIdentifier(missing) + " AS SELECT * FROM " +
                                 quoteIdentifier(stored);
        exec(view.c_str(),
             QStringLiteral("Cannot read the table \"%1\" in \"%2\"").arg(qs(stored), path_));
        views_.insert(missing);
    }
    return true;
}

void LogEngine::failMissingColumn(const std::string& column, const QString& text) const {
    // SQLite names the column as the query wrote it, with its table when the query gave one.
    QString name = qs(column);
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    QStringList tables;
    for (const auto& entry : tables_) {
        if (mentions(text, qs(entry.first)))
            tables << qs(entry.first);
    }
    if (tables.size() == 1)
        throw AppError(
            QStringLiteral("The query failed: the table \"%1\" in \"%2\" has no column \"%3\".\n"
                           "Query: %4")
                .arg(tables.front(), path_, name, text));
    failQuery(text, QStringLiteral("no table of the query has a column \"%1\"").arg(qs(column)));
}

void LogEngine::failQuery(const QString& text, const QString& reason) const {
    throw AppError(
        QStringLiteral("The query failed on \"%1\": %2.\nQuery: %3").arg(path_, reason, text));
}

Statement LogEngine::prepareNewest(const QString& text, std::uint64_t enough) {
    endQuery();
    if (!db_)
        connect();
    try {
        return prepareNewestOnce(text, enough);
    } catch (const jet::Stopped&) {
        endQuery();
        throw;
    } catch (...) {
        endQuery(); // prepare() opens the file anew, reads it whole, and tells what fails
        return nullptr;
    }
}

Statement LogEngine::prepareNewestOnce(const QString& text, std::uint64_t enough) {
    auto stores = std::make_shared<StoreRegistry>();
    stores->stop = stop_;
    stores->now = now_;
    DbHandle db = openDatabase(stores);
    // The file, once opened, stays open for the prepare that follows.
    newestSession_ = std::make_unique<Session>(*this);
    Session& session = *newestSession_;
    const QByteArray utf8 = text.toUtf8();
    int autoNumber = -1;
    for (int pass = 0; pass < 2; ++pass) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db.get(), utf8.constData(), utf8.size(), &raw, &tail);
        Statement stmt(raw);
        if (rc == SQLITE_OK) {
            const std::vector<SortKey>& order = stores->plannedOrder;
            if (!stmt || !onlySeparatorsLeft(tail) || !sqlite3_stmt_readonly(stmt.get()) ||
                stores->tables.size() != 1 || order.empty() || order.front().column != autoNumber ||
                !order.front().descending)
                return nullptr;
            newestDb_ = std::move(db);
            newestStores_ = std::move(stores);
            return stmt;
        }
        const std::string name = missingTable(sqlite3_errmsg(db.get()));
        if (pass > 0 || name.empty())
            return nullptr;
        // A table loaded already answers at once.
        for (const auto& loaded : tables_) {
            if (qs(loaded.first).compare(qs(name), Qt::CaseInsensitive) == 0)
                return nullptr;
        }
        jet::Database& source = session.database();
        std::string stored;
        for (const std::string& candidate : source.tableNames()) {
            if (sqlite3_stricmp(candidate.c_str(), name.c_str()) == 0) {
                stored = candidate;
                break;
            }
        }
        if (stored.empty())
            return nullptr;
        const jet::TableInfo info = source.table(stored);
        for (std::size_t k = 0; k < info.columns.size(); ++k) {
            if (info.columns[k].autoNumber)
                autoNumber = static_cast<int>(k);
        }
        if (autoNumber < 0)
            return nullptr;
        checkColumns(db.get(), info);
        StopCheck stop(stop_.get(), kRowsPerStopLook);
        std::shared_ptr<TableStore> store = readNewestRows(source, info, enough, stop);
        if (!store)
            return nullptr;
        session.checkUnchanged(); // the rows are the log as it is now
        ModeGuard loading(mode_, Mode::OwnLoading);
        addTable(db.get(), *stores, stored, std::move(store));
    }
    return nullptr;
}

bool LogEngine::isPlainScan(const QString& text, int columns) {
    return db_ && logdb::isPlainScan(db_.get(), text.toStdString(), columns);
}

void LogEngine::endQuery() {
    newestSession_.reset();
    newestDb_.reset();
    newestStores_.reset();
}

Statement LogEngine::prepare(const QString& text) {
    const std::int64_t started = access_.now();
    std::int64_t wait = kFirstRetryWaitNs;
    for (;;) {
        try {
            return prepareOnce(text);
        } catch (const TornRead& torn) {
            mustRead_ = true;
            ++tornReadCount_;
            if (access_.now() - started < access_.tornReadPatienceNs) {
                note(kBeingWritten);
                // While a writer is at work the next try follows its pause closely; a file that
                // stays torn without being written is tried less and less often.
                wait = pauseBeforeRetry(wait) ? kFirstRetryWaitNs
                                              : std::min(wait * 2, kLongestFixedRetryWaitNs);
                continue;
            }
            note(QString());
            const QString why =
                QStringLiteral("the file is being written or is damaged: %1").arg(torn.reason);
            if (torn.opening)
                throw LogOpenError(
                    QStringLiteral("Cannot open the check-out log \"%1\": %2.").arg(path_, why));
            if (!torn.table.empty())
                throw AppError(QStringLiteral("Cannot read the table \"%1\" in \"%2\": %3.\n"
                                              "Query: %4")
                                   .arg(qs(torn.table), path_, why, text));
            throw AppError(QStringLiteral("Cannot read the check-out log \"%1\": %2.\nQuery: %3")
                               .arg(path_, why, text));
        }
    }
}

Statement LogEngine::prepareOnce(const QString& text) {
    if (!db_)
        connect();
    // The file as the newest rows were read from it, when they were, else opened anew.
    std::unique_ptr<Session> opened = std::move(newestSession_);
    endQuery();
    if (!opened)
        opened = std::make_unique<Session>(*this);
    Session& session = *opened;
    if (!tables_.empty() && (mustRead_ || fileChanged()))
        refreshLoaded(session);
    const QByteArray utf8 = text.toUtf8();
    std::set<std::string> tried;
    for (;;) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), utf8.constData(), utf8.size(), &raw, &tail);
        Statement stmt(raw);
        if (rc == SQLITE_OK) {
            if (!stmt)
                failQuery(text, QStringLiteral("the query text is empty"));
            if (!onlySeparatorsLeft(tail))
                failQuery(text, QStringLiteral("only one statement can run at a time"));
            if (!sqlite3_stmt_readonly(stmt.get()))
                failQuery(text, QStringLiteral("the log is read-only; the query may only read"));
            return stmt;
        }
        const std::string msg = sqlite3_errmsg(db_.get());
        if (rc == SQLITE_AUTH)
            failQuery(text, QStringLiteral("the log is read-only; the query may only read "
                                           "(it tries to change data, settings or files)"));
        if (const std::string name = missingTable(msg); !name.empty()) {
            std::string key = qs(name).toCaseFolded().toStdString();
            if (!tried.insert(key).second || !loadMissingTable(session, name))
                throw AppError(QStringLiteral("Table \"%1\" not found in \"%2\".\nQuery: %3")
                                   .arg(qs(name), path_, text));
            continue;
        }
        if (startsWith(msg, "no such column: "))
            failMissingColumn(msg.substr(16), text);
        failQuery(text, sqliteReason(rc, msg));
    }
}

} // namespace logdb
