#include "data/query/BackgroundQuery.h"

#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"
#include "data/logdb/StoreModule.h"
#include "data/query/ResultChunk.h"
#include "data/query/ResultModel.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>

namespace logdb {

namespace {

// Rows read between two looks at the clock and at the stop flag.
constexpr int kStepRows = 512;
// A chunk is handed over after this much reading, so the model grows in steady steps.
constexpr qint64 kChunkNs = 30'000'000;
// ... or when it holds this many rows.
constexpr int kMaxChunkRows = 1 << 17;

} // namespace

// What the engine thread and the model's thread share for one query. Everything but `text`
// and `stop` is guarded by `mutex`.
struct QueryJob {
    QString text;
    QString countText;
    bool newestFirst = false; // show the result over the newest rows while the table loads
    std::atomic<bool> stop{false};
    // Its rows are no longer wanted: it ends once the tables it reads are read (for the next
    // query), or at once when they were.
    std::atomic<bool> abandoned{false};
    std::atomic<bool> prepared{false}; // its tables are read; it reads its rows

    std::mutex mutex;
    std::condition_variable ended;
    bool hasColumns = false;
    bool columnsTaken = false;
    std::vector<ResultColumn> columns;
    std::deque<std::shared_ptr<const ResultChunk>> chunks;
    // The result over the newest rows, shown until the first rows of the whole one come.
    std::vector<ResultColumn> newestColumns;
    std::shared_ptr<const ResultChunk> newestRows;
    bool newestTaken = false;
    int newestShown = 0; // rows of the result over the newest rows
    bool done = false;
    QString error;
    bool openFailed = false; // the error is that the file could not be opened
    qint64 elapsedNs = 0;
    qint64 count = -1;
    QString note; // how reading the file goes, in words for the user
    bool noteChanged = false;
    // Set while a notice to the model's thread is on its way, so notices do not pile up.
    bool noticePending = false;
};

namespace {

// The engine answers to the job's stop flag, and tells the job how reading the file goes,
// while the job runs.
class JobScope {
public:
    JobScope(LogEngine& engine, const std::shared_ptr<QueryJob>& job,
             std::function<void(const QString&)> note, std::shared_ptr<LoadProgress> progress)
        : engine_(engine) {
        engine_.setStopFlag(std::shared_ptr<const std::atomic<bool>>(job, &job->stop));
        engine_.setNoteFunction(std::move(note));
        engine_.setLoadProgress(std::move(progress));
    }
    ~JobScope() {
        engine_.endQuery();
        engine_.setStopFlag(nullptr);
        engine_.setNoteFunction(nullptr);
        engine_.setLoadProgress(nullptr);
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    LogEngine& engine_;
};

// The result of `text` over the log's newest rows, read from its end, with its `columns`; null
// when the engine shows none early for it (see LogEngine::prepareNewest).
std::shared_ptr<ResultChunk> readNewest(LogEngine& engine, const QString& text,
                                        const QString& context,
                                        std::vector<ResultColumn>& columns) {
    Statement newest = engine.prepareNewest(text, BackgroundQuery::kNewestRows);
    if (!newest)
        return nullptr;
    auto chunk =
        std::make_shared<ResultChunk>(static_cast<std::size_t>(sqlite3_column_count(newest.get())));
    bool done = false;
    chunk->read(newest.get(), BackgroundQuery::kNewestRows, done, context);
    columns = resultColumns(newest.get());
    return chunk->rowCount() > 0 ? chunk : nullptr;
}

// The rows of a plain scan (LogEngine::isPlainScan): its first step begins the scan (putting
// the rows in order, matching the patterns), and every row is then taken from the scan: a
// small chunk first, so that the first rows show at once, then the rest.
std::vector<std::shared_ptr<ResultChunk>> scanChunks(LogEngine& engine, sqlite3_stmt* stmt,
                                                     std::size_t width, const QString& context) {
    bool done = false;
    ResultChunk first(width); // the scan gives its row too
    first.read(stmt, 1, done, context);
    const StoreRegistry::Scan scan = engine.lastScan();
    const std::size_t end = done || !scan.store ? 0 : scan.end;
    std::vector<std::shared_ptr<ResultChunk>> chunks;
    for (std::size_t from = 0; from < end;) {
        const std::size_t to =
            from == 0 ? std::min<std::size_t>(end, BackgroundQuery::kFirstChunkRows) : end;
        chunks.push_back(std::make_shared<ResultChunk>(width));
        chunks.back()->appendScan(scan, from, to);
        from = to;
    }
    return chunks;
}

// Runs on the engine thread. `notice` tells the model's thread that something arrived; it is
// called with the job's mutex held, so the receiver's end waits for it.
void runJob(const std::shared_ptr<QueryJob>& shared, LogEngine& engine,
            const std::shared_ptr<LoadProgress>& progress, const std::function<void()>& notice) {
    QueryJob& job = *shared;
    QElapsedTimer clock;
    clock.start();
    auto post = [&](auto&& change) {
        const std::lock_guard<std::mutex> lock(job.mutex);
        change();
        if (!job.noticePending) {
            job.noticePending = true;
            notice();
        }
    };
    const JobScope scope(
        engine, shared,
        [&](const QString& note) {
            post([&] {
                job.note = note;
                job.noteChanged = true;
            });
            // A read that is not wanted any more does not wait for a file in trouble.
            if (!note.isEmpty() && job.abandoned)
                job.stop = true;
        },
        progress);
    auto ended = [&job] {
        return job.stop || job.abandoned;
    };
    QString error;
    bool openFailed = false;
    try {
        if (ended())
            throw AppError(QString());
        const QString context = QStringLiteral("File: %1\nQuery: %2").arg(engine.path(), job.text);
        if (job.newestFirst) {
            std::vector<ResultColumn> columns;
            if (auto chunk = readNewest(engine, job.text, context, columns)) {
                post([&] {
                    job.newestColumns = std::move(columns);
                    job.newestShown = chunk->rowCount();
                    job.newestRows = std::move(chunk);
                });
            }
        }
        Statement stmt = engine.prepare(job.text);
        job.prepared = true;
        if (job.abandoned)
            throw AppError(QString());
        std::vector<ResultColumn> columns = resultColumns(stmt.get());
        const std::size_t width = columns.size();
        post([&] {
            job.columns = std::move(columns);
            job.hasColumns = true;
        });
        bool done = false;
        if (engine.isPlainScan(job.text, static_cast<int>(width)) && !ended()) {
            for (auto& chunk : scanChunks(engine, stmt.get(), width, context))
                post([&] { job.chunks.push_back(std::move(chunk)); });
            done = true;
        }
        int limit = BackgroundQuery::kFirstChunkRows;
        while (!done && !ended()) {
            auto chunk = std::make_shared<ResultChunk>(width);
            QElapsedTimer chunkClock;
            chunkClock.start();
            int rows = 0;
            while (!done && !ended() && rows < limit) {
                rows +=
                    readRows(stmt.get(), *chunk, std::min(kStepRows, limit - rows), done, context);
                if (chunkClock.nsecsElapsed() >= kChunkNs)
                    break;
            }
            limit = kMaxChunkRows;
            if (chunk->rowCount() > 0)
                post([&] { job.chunks.push_back(std::move(chunk)); });
        }
        stmt.reset();
        if (!job.countText.isEmpty() && !ended()) {
            Statement count = engine.prepare(job.countText);
            if (sqlite3_step(count.get()) == SQLITE_ROW) {
                const qint64 n = sqlite3_column_int64(count.get(), 0);
                post([&] { job.count = n; });
            }
        }
    } catch (const LogOpenError& e) {
        error = e.message();
        openFailed = true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        if (error.isEmpty())
            error = QStringLiteral("The query was stopped.");
    }
    // The statement is gone by now: the engine is free for its owner. Rows of an abandoned
    // query are let go here, so that they hold no loaded table's rows when the engine next
    // brings the table up to date.
    post([&] {
        if (ended()) {
            job.chunks.clear();
            job.newestRows.reset();
        }
        job.error = ended() ? QString() : error;
        job.openFailed = openFailed;
        job.elapsedNs = clock.nsecsElapsed();
        job.done = true;
    });
    job.ended.notify_all();
}

} // namespace

BackgroundQuery::BackgroundQuery(ResultModel* model, QObject* parent)
    : QObject(parent), model_(model), progress_(std::make_shared<LoadProgress>()) {}

BackgroundQuery::~BackgroundQuery() {
    stop();
}

bool BackgroundQuery::isRunning() const {
    if (!job_)
        return false;
    const std::lock_guard<std::mutex> lock(job_->mutex);
    return !job_->done;
}

void BackgroundQuery::start(LogEngine* engine, const QString& text, const QString& countText,
                            Delivery delivery) {
    abandon();
    delivery_ = delivery;
    // The model keeps the rows it has until the new result's columns come.
    failedOpening_ = false;
    setNote(QString());
    auto job = std::make_shared<QueryJob>();
    job->text = text;
    job->countText = countText;
    job->newestFirst = delivery == Delivery::AsRowsCome;
    job_ = job;
    // The notice is posted while the job's mutex is held; stop() takes that mutex after the
    // job has ended, so no notice is posted to a receiver that is gone.
    auto notice = [this, job] {
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                if (job == job_)
                    deliverQueued();
            },
            Qt::QueuedConnection);
    };
    thread_.post(
        [job, engine, progress = progress_, notice] { runJob(job, *engine, progress, notice); });
}

void BackgroundQuery::abandon() {
    if (job_) {
        // It runs on to its end on the engine thread, unseen: a table read under way goes on
        // for the next query; waiting for a file that does not answer or is being written,
        // reading rows or putting them in order stops at once.
        job_->abandoned = true;
        const std::lock_guard<std::mutex> lock(job_->mutex);
        if (job_->prepared || !job_->note.isEmpty())
            job_->stop = true;
        job_->chunks.clear();
        job_->newestRows.reset();
    }
    job_.reset();
}

void BackgroundQuery::stop() {
    if (job_)
        job_->stop = true;
    abandon();
    thread_.waitIdle();
}

bool BackgroundQuery::finishWithin(int ms) {
    if (!job_)
        return true;
    {
        std::unique_lock<std::mutex> lock(job_->mutex);
        auto done = [this] {
            return job_->done;
        };
        if (ms < 0)
            job_->ended.wait(lock, done);
        else
            job_->ended.wait_for(lock, std::chrono::milliseconds(ms), done);
    }
    QString error;
    const bool ended = deliver(error);
    if (!error.isEmpty())
        throw AppError(error);
    return ended;
}

void BackgroundQuery::deliverQueued() {
    QString error;
    if (deliver(error) && !error.isEmpty())
        emit failed(error);
}

void BackgroundQuery::setNote(const QString& note) {
    if (note == note_)
        return;
    note_ = note;
    emit noteChanged(note_);
}

bool BackgroundQuery::deliver(QString& error) {
    const std::shared_ptr<QueryJob> job = job_;
    if (!job)
        return true;
    std::vector<ResultColumn> columns;
    bool newColumns = false;
    bool replacingNewest = false;
    std::vector<ResultColumn> newestColumns;
    std::shared_ptr<const ResultChunk> newestRows;
    std::deque<std::shared_ptr<const ResultChunk>> chunks;
    bool done = false;
    bool openFailed = false;
    qint64 elapsed = 0;
    qint64 count = -1;
    QString note;
    bool noteChanged = false;
    {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->noticePending = false;
        noteChanged = job->noteChanged;
        job->noteChanged = false;
        note = job->note;
        openFailed = job->openFailed;
        done = job->done;
        // The result over the newest rows, until the whole result's first rows are here.
        if (delivery_ == Delivery::AsRowsCome && job->newestRows && !job->newestTaken &&
            !job->columnsTaken) {
            job->newestTaken = true;
            newestColumns = job->newestColumns;
            newestRows = std::move(job->newestRows);
        }
        // A result delivered whole stays with the job until its end.
        if (delivery_ == Delivery::AsRowsCome || done) {
            // In place of the newest rows, once at least as many rows of the whole result
            // are here, so that the place in them is found again.
            int arrived = 0;
            for (const auto& chunk : job->chunks)
                arrived += chunk->rowCount();
            if (job->hasColumns && !job->columnsTaken &&
                (!job->newestTaken || arrived >= job->newestShown || done)) {
                job->columnsTaken = true;
                newColumns = true;
                replacingNewest = job->newestTaken;
                columns = job->columns;
            }
            if (job->columnsTaken)
                chunks.swap(job->chunks);
        }
        error = job->error;
        elapsed = job->elapsedNs;
        count = job->count;
    }
    if (noteChanged) {
        setNote(note);
        if (job_ != job)
            return true; // a receiver started another query
    }
    if (delivery_ == Delivery::AsRowsCome) {
        if (newestRows) {
            model_->beginResult(std::move(newestColumns));
            model_->appendChunk(std::move(newestRows));
            emit prepared();
            if (job_ != job)
                return true; // a receiver started another query
        }
        if (replacingNewest)
            emit newestReplacing();
        if (newColumns) {
            model_->beginResult(std::move(columns));
            emit prepared();
            if (job_ != job)
                return true; // a receiver started another query
        }
        for (auto& chunk : chunks)
            model_->appendChunk(std::move(chunk));
        if (replacingNewest)
            emit newestReplaced();
    }
    if (!done)
        return false;
    job_.reset();
    if (!error.isEmpty()) {
        failedOpening_ = openFailed;
        model_->clear();
        return true;
    }
    lastElapsedNs_ = elapsed;
    lastCount_ = count;
    if (delivery_ == Delivery::WholeAtOnce) {
        model_->replaceResult(std::move(columns), {std::make_move_iterator(chunks.begin()),
                                                   std::make_move_iterator(chunks.end())});
        emit prepared();
        if (job_)
            return true; // a receiver started another query
    } else {
        model_->endResult();
    }
    emit finished(elapsed);
    return true;
}

} // namespace logdb
