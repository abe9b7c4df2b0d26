#include "data/logdb/LogEngine.h"

#include "data/error/AppError.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/StopCheck.h"
#include "data/logdb/TableLoader.h"
#include "data/logdb/TextFold.h"

#include <QStringList>

#include <algorithm>
#include <cctype>

namespace logdb {
namespace {

// A file whose modification time lies this close to when it was read may have changed again
// within the same time stamp (coarse file-system clocks, FAT's two seconds), so the next open
// reads it again rather than trust the stamp.
constexpr std::int64_t kRacyWindowNs = 3'000'000'000LL;

// How often a query reads the file afresh when it changes while a table is being read.
constexpr int kReadAttempts = 3;

// No row takes fewer bytes of a file than this (its entry in the page's row-offset table and
// its column count), so a file cannot hold more rows than its size over this.
constexpr std::int64_t kLeastRowBytes = 4;

// A table was read while the file changed: its rows may come from two states of the file.
struct ChangedWhileRead {};

// Rows read between two looks at the stop flag while a table is read: a few hundred
// microseconds of work.
constexpr unsigned kRowsPerStopLook = 256;
// SQLite's own steps between two looks at it (counting, filters that SQLite evaluates).
constexpr int kSqliteStepsPerStopLook = 4096;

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

bool onlySeparatorsLeft(const char* tail) {
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    }
    return true;
}

} // namespace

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
    loaded_.clear();
    traces_.clear();
    views_.clear();
    db_.reset();
    stores_ = std::make_shared<StoreRegistry>();
    stores_->stop = stop_;
    sqlite3* raw = nullptr;
    // One thread at a time uses the connection: SQLite need not lock it at every call.
    const int rc =
        sqlite3_open_v2(":memory:", &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    const QString failure = QStringLiteral("Cannot open the check-out log \"%1\"").arg(path_);
    if (rc != SQLITE_OK || installTextFunctions(raw) != SQLITE_OK ||
        installStoreModule(raw, stores_) != SQLITE_OK) {
        const int code = raw ? sqlite3_errcode(raw) : SQLITE_NOMEM;
        throw AppError(QStringLiteral("%1: %2.").arg(
            failure, sqliteReason(code, raw ? sqlite3_errmsg(raw) : std::string())));
    }
    sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_set_authorizer(raw, authorize, &mode_);
    sqlite3_progress_handler(raw, kSqliteStepsPerStopLook, stopRequested, stores_.get());
    db_ = std::move(db);
    // Sorts of a whole log stay in memory in one piece rather than in many merged runs.
    exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -131072", failure);
}

void LogEngine::setStopFlag(std::shared_ptr<const std::atomic<bool>> stop) {
    stop_ = std::move(stop);
    if (stores_)
        stores_->stop = stop_;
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
    std::unique_ptr<jet::Database> source;
    FileStamp stamp;
    std::int64_t readAt = 0;
    try {
        readAt = access_.now();
        stamp = access_.stamp(path_.toStdString());
        source = access_.open(path_.toStdString());
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("Cannot open the check-out log \"%1\": %2")
                           .arg(path_, readReason(e, {path_.toStdString()})));
    }
    if (!source)
        throw AppError(QStringLiteral("Cannot open the check-out log \"%1\"").arg(path_));
    resetDatabase();
    source_ = std::move(source);
    stamp_ = stamp;
    stampRacy_ = readAt - stamp.mtimeNs < kRacyWindowNs;
}

void LogEngine::reopenIfChanged() {
    FileStamp now;
    try {
        now = access_.stamp(path_.toStdString());
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("Cannot read the check-out log \"%1\": %2")
                           .arg(path_, readReason(e, {path_.toStdString()})));
    }
    if (now == stamp_ && !stampRacy_)
        return;
    if (refreshLoaded())
        return;
    // Nothing is dropped before the file has opened again.
    connect();
}

bool LogEngine::refreshLoaded() {
    if (loaded_.empty() || traces_.size() != loaded_.size())
        return false;
    try {
        const std::int64_t readAt = access_.now();
        const FileStamp stamp = access_.stamp(path_.toStdString());
        std::unique_ptr<jet::Database> source = access_.open(path_.toStdString());
        if (!source)
            return false;
        StopCheck stop(stop_.get(), kRowsPerStopLook);
        for (const std::string& name : loaded_) {
            const auto store = stores_->tables.find(name);
            if (store == stores_->tables.end() ||
                !refreshTable(*store->second, *source, source->table(name), traces_[name], stop))
                return false;
        }
        // Rows read while the file changed again may mix two states of it.
        if (access_.stamp(path_.toStdString()) != stamp)
            return false;
        source_ = std::move(source);
        stamp_ = stamp;
        stampRacy_ = readAt - stamp.mtimeNs < kRacyWindowNs;
        loadCount_ += static_cast<int>(loaded_.size());
        refreshCount_ += static_cast<int>(loaded_.size());
        return true;
    } catch (const jet::Stopped&) {
        throw;
    } catch (const std::exception&) {
        // Whatever went wrong, a load afresh tells it in its own words.
        return false;
    }
}

bool LogEngine::changedSinceOpened() const {
    try {
        return access_.stamp(path_.toStdString()) != stamp_;
    } catch (const std::exception&) {
        return true; // gone or unreadable now
    }
}

void LogEngine::discardChangedRead() {
    // Nothing read from this state of the file may be shown: drop every loaded table and
    // open the file afresh at the next attempt.
    resetDatabase();
    stampRacy_ = true;
    throw ChangedWhileRead{};
}

bool LogEngine::loadMissingTable(const std::string& missing, const QString& text) {
    std::string stored;
    try {
        for (const std::string& name : source_->tableNames()) {
            if (qs(name).compare(qs(missing), Qt::CaseInsensitive) == 0) {
                stored = name;
                break;
            }
        }
        if (stored.empty())
            return false;
        const jet::TableInfo info = source_->table(stored);
        ModeGuard loading(mode_, Mode::OwnLoading);
        const std::int64_t room = std::max<std::int64_t>(stamp_.size, 0) / kLeastRowBytes;
        StopCheck stop(stop_.get(), kRowsPerStopLook);
        loadTable(db_.get(), *stores_, *source_, info, static_cast<std::size_t>(room),
                  traces_[stored], stop);
    } catch (const jet::Stopped&) {
        traces_.erase(stored);
        throw;
    } catch (const std::exception& e) {
        if (changedSinceOpened())
            discardChangedRead();
        // The tables loaded so far may be of an older state of the file than the rest of
        // it: start afresh at the next open.
        stampRacy_ = true;
        const std::string table = stored.empty() ? missing : stored;
        throw AppError(QStringLiteral("Cannot read the table \"%1\" in \"%2\": %3.\nQuery: %4")
                           .arg(qs(table), path_,
                                readReason(e, {path_.toStdString(), source_->path()}, table),
                                text));
    }
    // The reader walks the file page by page: a write meanwhile may have mixed two states.
    if (changedSinceOpened())
        discardChangedRead();
    loaded_.insert(stored);
    ++loadCount_;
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
    for (const std::string& table : loaded_) {
        if (mentions(text, qs(table)))
            tables << qs(table);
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

Statement LogEngine::prepare(const QString& text) {
    for (int attempt = 1;; ++attempt) {
        try {
            return prepareOnce(text);
        } catch (const ChangedWhileRead&) {
            if (attempt == kReadAttempts)
                failQuery(text, QStringLiteral("the file kept changing while it was read; "
                                               "try again when it is no longer being written"));
        }
    }
}

Statement LogEngine::prepareOnce(const QString& text) {
    if (!source_)
        connect();
    else
        reopenIfChanged();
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
        if (startsWith(msg, "no such table: ")) {
            std::string name = msg.substr(15);
            if (startsWith(name, "main."))
                name = name.substr(5);
            std::string key = qs(name).toCaseFolded().toStdString();
            if (!tried.insert(key).second || !loadMissingTable(name, text))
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
