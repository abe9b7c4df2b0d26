// The data module: the one connection to the check-out log and the one query that feeds the
// log grid. Underneath, the log engine (data/logdb) loads the tables a query reads from the
// Access file into an in-memory SQLite database.
#pragma once

#include "data/logdb/SourceAccess.h"
#include "data/query/BackgroundQuery.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BusyCursor;

namespace logdb {
class LogEngine;
class ResultModel;
} // namespace logdb

// The connection: a list of "Name=Value" parameters, connected or not. Connecting takes the
// Access file named by the "Database" parameter as it stands at that moment; each query opens
// that file (read-only) only while it reads it. A query that cannot open the file at all
// closes the connection again.
class LogConnection : public QObject {
    Q_OBJECT
public:
    explicit LogConnection(QObject* owner = nullptr);
    ~LogConnection() override;

    // "DriverID=MSAcc", "StringFormat=Unicode", "Database=<path>".
    QStringList params() const { return params_; }
    QString param(const QString& name) const;
    void setParam(const QString& name, const QString& value);

    bool isConnected() const;
    // Makes the log engine ready for the file (busy cursor); throws AppError.
    void open();
    void close();

    // How the engine reaches Access files; tests put a fake here before connecting.
    void setSourceAccess(logdb::SourceAccess access);
    // The engine of the current connection; nullptr while disconnected.
    logdb::LogEngine* engine() const { return engine_.get(); }

signals:
    void connectedChanged(bool connected);

private:
    QStringList params_;
    logdb::SourceAccess access_;
    std::unique_ptr<logdb::LogEngine> engine_;
};

// The query: a settable text, open/close, isActive, and the model over its result.
class LogQuery : public QObject {
    Q_OBJECT
public:
    // How long openAsync waits when the program opens the log: short enough not to be felt
    // as a pause, long enough for a small log's result to replace the old one in one step.
    static constexpr int kForegroundWaitMs = 40;

    LogQuery(LogConnection* connection, QObject* owner = nullptr);
    ~LogQuery() override;

    QString sql() const { return sql_; }
    // Closes the query (also when the text is unchanged) and stores the text.
    void setSql(const QString& text);

    // Runs the current text, connecting first when the connection is not connected. Reloads
    // the tables the text reads when the file changed since they were loaded. Busy cursor.
    // Throws AppError; the query stays closed on failure.
    void open();
    // The same, with the text running on the engine thread: waits up to `waitMs` for the
    // whole result (and throws as open() does when it fails meanwhile), then returns while
    // the rows go on arriving in the model. The busy cursor shows until the last row is in;
    // the end is told by resultReady, or by openFailed when the query fails later.
    void openAsync(int waitMs);
    // Runs `text` in place of the result shown: its rows stay in the model until the whole new
    // result replaces them in one step (a refresh never shows an empty or a partial list).
    // A query that is not active opens as openAsync does. Throws as openAsync does.
    void replaceAsync(const QString& text, int waitMs);
    void close();
    bool isActive() const { return active_; }
    // The text is running: rows are still to come.
    bool isLoading() const;
    // How long the last complete result took, from the start of the query to its last row.
    qint64 lastElapsedNs() const;
    // A text counting something (its first column a number) that runs after each result, on
    // the same state of the file; its number is lastCount(), -1 without a count text.
    void setCountSql(const QString& text) { countSql_ = text; }
    qint64 lastCount() const;

    // The result, for the log grid. Empty (no rows, no columns) while closed. Owned by the
    // query and the same object for the query's whole life.
    QAbstractTableModel* model() const;
    logdb::ResultModel* resultModel() const { return model_; }
    // The connection the query runs on, given at its creation.
    LogConnection* connection() const { return connection_; }

    // Waits until the engine thread has let go of the connection's engine (abandoning the
    // running text); whoever uses or drops the engine itself calls this first.
    void releaseEngine();

    // How reading the log file goes (it is being written, does not answer, was replaced), for
    // the status line; empty when there is nothing to say.
    QString readNote() const;
    // How far the read of the log's table has come while it is read whole.
    const logdb::LoadProgress& loadProgress() const;

signals:
    void activeChanged(bool active);
    void loadingChanged(bool loading);
    // The whole result is in the model.
    void resultReady(qint64 elapsedNs);
    // A text started by openAsync failed after openAsync had returned; the query is closed.
    void openFailed(const QString& message);
    void readNoteChanged(const QString& note);
    // The whole result is about to take the place of the newest entries shown while the log
    // loaded, and has taken it (at least as many rows are in).
    void newestReplacing();
    void newestReplaced();

private:
    void start(logdb::BackgroundQuery::Delivery delivery);
    void finishStart(int waitMs);
    void setLoading(bool loading);
    // After a failed text: the connection closes too when the file itself could not be opened.
    void closeAfterFailure();

    LogConnection* connection_;
    logdb::ResultModel* model_;
    logdb::BackgroundQuery* background_;
    std::unique_ptr<BusyCursor> busy_;
    QString sql_;
    QString countSql_;
    bool active_ = false;
};

class DataModule : public QObject {
    Q_OBJECT
public:
    // How the plain message box is shown. The user interface puts the real box in place at
    // start-up (dialogs/DataModuleUi.h); tests put their own to see the text without a box.
    using MessageFunction = std::function<void(const QString& text)>;

    // Builds the connection and the query (disconnected, closed). Whoever creates the module
    // sets `dataModule` and then calls initialize().
    explicit DataModule(QObject* owner = nullptr);
    ~DataModule() override;

    // Run once by the start-up: fills appIdentity and its data folder, reads the database path from
    // the settings file and gives it to the connection, then connects and opens the log
    // query, or tells the user that the file is missing. Errors leave as AppError.
    void initialize();

    LogConnection* logConnection;
    LogQuery* logQuery;

    // Process-wide, so it also reaches a module created by the start-up code. Returns the
    // previous function. Without one, the message is not shown.
    static MessageFunction setMessageFunction(MessageFunction show);
    static void showPlainMessage(const QString& text);
};

// The program's data module, set by the start-up before initialize() runs.
extern DataModule* dataModule;

// The query text the log is first opened with, and the connection's initial database.
extern const QString kInitialLogQuery;
extern const QString kInitialDatabasePath;
