/*
 * Connects to the log, runs its query in the background and keeps the grid's model in step with
 * whether that query is open. LogQuery follows two separate states: active_, set by the
 * background's prepared signal, and loading, held as a live busy_ guard until the text finishes,
 * fails or is closed. Closing the connection signals the query while the engine still exists, so
 * the result and the background work go before the engine does.
 */
#include "data/DataModule.h"

#include "data/BusyCursor.h"
#include "data/SettingsFile.h"
#include "data/error/AppError.h"
#include "data/identity/AppIdentity.h"
#include "data/logdb/LogEngine.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"

#include <QFileInfo>

DataModule* dataModule = nullptr;

const QString kInitialLogQuery = QStringLiteral("select * from gagecheckout order by ID DESC");
const QString kInitialDatabasePath =
    QStringLiteral("C:\\Users\\Public\\Documents\\Tervane\\Kalibrix\\CheckedOut.mdb");

namespace {

const QString kDatabaseParam = QStringLiteral("Database");

DataModule::MessageFunction& messageFunction() {
    static DataModule::MessageFunction show;
    return show;
}

} // namespace

// --- LogConnection -----------------------------------------------------------------------

LogConnection::LogConnection(QObject* owner) : QObject(owner), access_(logdb::realSourceAccess()) {
    params_ << QStringLiteral("DriverID=MSAcc") << QStringLiteral("StringFormat=Unicode")
            << kDatabaseParam + QLatin1Char('=') + kInitialDatabasePath;
}

LogConnection::~LogConnection() = default;

// The '=' is part of the prefix, so "Data" does not match "Database=...". For "database" the
// prefix is 9 characters long and mid(9) gives the path. A missing name and an empty value both
// give an empty string.
QString LogConnection::param(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& p : params_) {
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    }
    return QString();
}

void LogConnection::setParam(const QString& name, const QString& value) {
    const QString prefix = name + QLatin1Char('=');
    for (QString& p : params_) {
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            p = prefix + value;
            return;
        }
    }
    params_ << prefix + value;
}

bool LogConnection::isConnected() const {
    return engine_ != nullptr;
}

void LogConnection::open() {
    if (engine_)
        return;
    BusyCursor busy;
    // Built in a local, so when connect() throws, engine_ stays null and the next open() tries
    // again. engine_ is set before the signal, so its receivers find isConnected() true.
    auto engine = std::make_unique<logdb::LogEngine>(param(kDatabaseParam), access_);
    engine->connect();
    engine_ = std::move(engine);
    emit connectedChanged(true);
}

void LogConnection::close() {
    if (!engine_)
        return;
    emit connectedChanged(false); // queries let go of their results and the engine first
    engine_.reset();
}

void LogConnection::setSourceAccess(logdb::SourceAccess access) {
    access_ = std::move(access);
}

// --- LogQuery ------------------------------------------------------------------------------

LogQuery::LogQuery(LogConnection* connection, QObject* owner)
    : QObject(owner), connection_(connection), model_(new logdb::ResultModel(this)),
      background_(new logdb::BackgroundQuery(model_, this)) {
    connect(connection_, &LogConnection::connectedChanged, this, [this](bool connected) {
        if (!connected) {
            close();
            releaseEngine();
        }
    });
    connect(background_, &logdb::BackgroundQuery::prepared, this, [this] {
        // During replaceAsync the query is still active, so the new text brings no second
        // activeChanged(true).
        if (active_)
            return;
        active_ = true;
        emit activeChanged(true);
    });
    connect(background_, &logdb::BackgroundQuery::finished, this, [this](qint64 elapsedNs) {
        // Cleared before the signal, so a receiver of resultReady already sees isLoading() false.
        setLoading(false);
        emit resultReady(elapsedNs);
    });
    connect(background_, &logdb::BackgroundQuery::failed, this, [this](const QString& message) {
        closeAfterFailure();
        emit openFailed(message);
    });
    connect(background_, &logdb::BackgroundQuery::noteChanged, this, &LogQuery::readNoteChanged);
    connect(background_, &logdb::BackgroundQuery::newestReplacing, this,
            &LogQuery::newestReplacing);
    connect(background_, &logdb::BackgroundQuery::newestReplaced, this, &LogQuery::newestReplaced);
}

LogQuery::~LogQuery() {
    // The engine thread ends before the model and the connection's engine go.
    releaseEngine();
}

QAbstractTableModel* LogQuery::model() const {
    return model_;
}

void LogQuery::setSql(const QString& text) {
    close();
    sql_ = text;
}

bool LogQuery::isLoading() const {
    return busy_ != nullptr;
}

qint64 LogQuery::lastElapsedNs() const {
    return background_->lastElapsedNs();
}

qint64 LogQuery::lastCount() const {
    return background_->lastCount();
}

// busy_ is both the loading flag and the cursor guard, so the two cannot disagree.
void LogQuery::setLoading(bool loading) {
    if (loading == isLoading())
        return;
    if (loading)
        busy_ = std::make_unique<BusyCursor>();
    else
        busy_.reset();
    emit loadingChanged(loading);
}

void LogQuery::start(logdb::BackgroundQuery::Delivery delivery) {
    // Guards nest here. When connecting, this one shows, open() shows and hides its own, busy_
    // shows, and this one hides on return, which leaves one show outstanding until
    // setLoading(false).
    const BusyCursor busy; // also while connecting
    if (!connection_->isConnected())
        connection_->open();
    setLoading(true);
    background_->start(connection_->engine(), sql_, countSql_, delivery);
}

void LogQuery::finishStart(int waitMs) {
    try {
        background_->finishWithin(waitMs);
    } catch (...) {
        closeAfterFailure();
        throw;
    }
}

// A complete result is kept; a running text, also one with rows already shown, is waited for and
// not started again.
void LogQuery::open() {
    if (active_ && !isLoading())
        return;
    if (!isLoading())
        start(logdb::BackgroundQuery::Delivery::AsRowsCome);
    finishStart(-1);
}

void LogQuery::openAsync(int waitMs) {
    if (active_ || isLoading())
        return;
    start(logdb::BackgroundQuery::Delivery::AsRowsCome);
    finishStart(waitMs);
}

void LogQuery::replaceAsync(const QString& text, int waitMs) {
    if (!active_ || !connection_->isConnected()) {
        setSql(text);
        openAsync(waitMs);
        return;
    }
    // close() and setSql() are avoided here, as both would clear the model and end the active
    // state. Replacing a text still running emits loadingChanged(false), then true from start(). A
    // failure does drop the old rows, through closeAfterFailure().
    background_->abandon(); // the rows shown stay
    setLoading(false);
    sql_ = text;
    start(logdb::BackgroundQuery::Delivery::WholeAtOnce);
    finishStart(waitMs);
}

// When the connection closes as well, its signal calls close() a second time; active_ is already
// false by then, so activeChanged(false) is emitted once.
void LogQuery::closeAfterFailure() {
    close();
    if (background_->failedOpening())
        connection_->close();
}

QString LogQuery::readNote() const {
    return background_->note();
}

const logdb::LoadProgress& LogQuery::loadProgress() const {
    return background_->loadProgress();
}

// Must also work before prepared has come, when a text is loading but active_ is still false, so
// active_ is tested after the cleanup. activeChanged comes last, when the model is empty and
// loading is over.
void LogQuery::close() {
    background_->abandon();
    setLoading(false);
    model_->clear();
    if (!active_)
        return;
    active_ = false;
    emit activeChanged(false);
}

void LogQuery::releaseEngine() {
    background_->stop();
}

// --- DataModule --------------------------------------------------------------------------

DataModule::DataModule(QObject* owner)
    : QObject(owner), logConnection(new LogConnection(this)),
      logQuery(new LogQuery(logConnection, this)) {
    setObjectName(QStringLiteral("DataModule"));
    logConnection->setObjectName(QStringLiteral("logConnection"));
    logQuery->setObjectName(QStringLiteral("logQuery"));
    logQuery->setSql(kInitialLogQuery);
}

// ~LogConnection drops its engine without a signal, so both are closed here, while the query can
// still let go of the engine.
DataModule::~DataModule() {
    logQuery->close();
    logConnection->close();
}

void DataModule::initialize() {
    // The data folder must be set first: readLogDatabasePath() builds the settings file's path
    // from it and puts it in front of a bare file name.
    appIdentity.dataFolder = loadAppIdentity();
    const QString path = readLogDatabasePath();
    // The connection names the configured file also while it is missing, so that a later
    // open (Refresh, a sort, a filter) finds it once it has been put in place.
    logConnection->setParam(kDatabaseParam, path);
    if (QFileInfo(path).isFile()) { // follows a link to its target
        logConnection->open();
        // The window comes up while a large log is still loading.
        logQuery->openAsync(LogQuery::kForegroundWaitMs);
    } else {
        showPlainMessage(QStringLiteral("Cannot find Checked Out database \r\n") + path +
                         QStringLiteral("\r\nCheck Settings Window on System Menu"));
    }
}

DataModule::MessageFunction DataModule::setMessageFunction(MessageFunction show) {
    MessageFunction previous = std::move(messageFunction());
    messageFunction() = std::move(show);
    return previous;
}

void DataModule::showPlainMessage(const QString& text) {
    if (messageFunction())
        messageFunction()(text);
}
