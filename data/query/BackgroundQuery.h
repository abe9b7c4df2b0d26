// Runs the log query on the engine thread while the user interface goes on: the statement is
// prepared there (which may load the table from the Access file) and its rows are read there
// in chunks, which reach the result model on the model's thread as they are read. The first
// chunk is small, so the first rows show at once; later chunks end after a few milliseconds
// of work each, so the count of rows grows steadily.
//
// Threads: the engine is used by the engine thread alone while a query runs. The engine's
// owner calls stop() before it uses or destroys the engine itself. Chunks are complete before
// they are handed over and are only read afterwards.
#pragma once

#include "data/logdb/LoadProgress.h"
#include "data/query/EngineThread.h"

#include <QObject>
#include <QString>

#include <memory>

namespace logdb {

class LogEngine;
class ResultModel;
struct QueryJob;

class BackgroundQuery : public QObject {
    Q_OBJECT
public:
    // Rows of the first chunk, read before anything else is handed over.
    static constexpr int kFirstChunkRows = 256;
    // Rows of the log's end a query that shows the newest rows first shows while the rest of
    // the log loads: more than a window shows.
    static constexpr int kNewestRows = 512;

    explicit BackgroundQuery(ResultModel* model, QObject* parent = nullptr);
    // Stops the running query and waits until the engine thread has let go of the engine.
    ~BackgroundQuery() override;

    // How a new result reaches the model.
    enum class Delivery {
        AsRowsCome, // the new columns replace the old rows, then rows come chunk by chunk
        WholeAtOnce // the old rows stay until the whole new result replaces them in one step
    };

    // Starts running `text` on `engine`; the model keeps its rows until the new result
    // replaces them, as `delivery` says. A query still running is abandoned (see abandon()).
    // Rows that come as they are read begin, for a text that asks for the log's newest rows
    // first and a log not loaded yet, with the text's result over the rows at the log's end:
    // they show at once while the rest loads, and the whole result takes their place. When
    // `countText` is given, it runs after the last row (a text whose first column is a number) and
    // gives lastCount().
    void start(LogEngine* engine, const QString& text, const QString& countText = QString(),
               Delivery delivery = Delivery::AsRowsCome);

    // Waits up to `ms` milliseconds (< 0: as long as it takes) for the query to end, then
    // hands to the model what has been read. Returns true when the query has ended; throws
    // AppError when it failed (the model is then empty).
    bool finishWithin(int ms);

    // Abandons the running query; its rows never reach the model. A table read under way goes
    // on to its end, so that the next query reads the file no more; reading rows or putting
    // them in order ends at the next look at the stop flag.
    void abandon();
    // Stops the running query, a table read too, and waits until the engine thread has let go
    // of the engine. Work under way looks at the stop flag often enough to end within
    // milliseconds, at any size of the log.
    void stop();

    bool isRunning() const;
    // The time the last complete query took, from its start to its last row, in ns.
    qint64 lastElapsedNs() const { return lastElapsedNs_; }
    // The number the count text of the last complete query gave; -1 when it had none.
    qint64 lastCount() const { return lastCount_; }
    // Whether the last query failed because the log file could not be opened (rather than
    // because of the query text or a table).
    bool failedOpening() const { return failedOpening_; }
    // How reading the file goes for the running query (the log is being written, does not
    // answer), or went for the last one (it was replaced); empty when there is nothing to say.
    const QString& note() const { return note_; }
    // How far a whole table's read has come, of this query or of one abandoned before it.
    const LoadProgress& loadProgress() const { return *progress_; }

signals:
    // The statement was prepared; the model has its columns (rows follow).
    void prepared();
    // The whole result is in the model.
    void finished(qint64 elapsedNs);
    // The rows of the whole result are about to take the place of those over the newest rows
    // (the model is reset), and have taken it: at least as many rows as were shown are in.
    void newestReplacing();
    void newestReplaced();
    // The query failed after finishWithin() had returned; the model is empty.
    void failed(const QString& message);
    void noteChanged(const QString& note);

private:
    // Hands what arrived to the model (a result delivered whole only at its end); returns the
    // error text when the query failed.
    bool deliver(QString& error);
    void deliverQueued();
    void setNote(const QString& note);

    ResultModel* model_;
    std::shared_ptr<LoadProgress> progress_;
    std::shared_ptr<QueryJob> job_;
    Delivery delivery_ = Delivery::AsRowsCome;
    qint64 lastElapsedNs_ = 0;
    qint64 lastCount_ = -1;
    bool failedOpening_ = false;
    QString note_;
    bool waiting_ = false; // finishWithin() reports the end itself
    EngineThread thread_;  // last: joined before the members above go
};

} // namespace logdb
