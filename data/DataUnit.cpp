/*
 * Loads the check-out log through one connection and one query, with rows arriving in the model
 * while the program goes on. TFDQuery hands its SQL to a background object, whose signals come
 * back to change the active and loading states. A failed text closes the query but leaves the
 * connection up, so the next Open() uses the same engine. DataModuleCreate() has to run before the
 * configured path is in use; until then the connection names the built-in one.
 */
#include "data/DataUnit.h"

#include "data/BusyCursor.h"
#include "data/KorvelOps.h"
#include "data/error/AppError.h"
#include "data/identity/MyAppData.h"
#include "data/logdb/LogEngine.h"
#include "data/logdb/ResultModel.h"
#include "data/query/BackgroundQuery.h"

#include <QFileInfo>

TDataModule1* DataModule1 = nullptr;

const QString kInitialLogQuery = QStringLiteral("select * from gagecheckout order by ID DESC");
const QString kInitialDatabasePath =
    QStringLiteral("C:\\Users\\Public\\Documents\\Tervane\\Kalibrix\\CheckedOut.mdb");

namespace {

const QString kDatabaseParam = QStringLiteral("Database");

// Empty until setMessageFunction() fills it; until then showPlainMessage() drops its text.
TDataModule1::MessageFunction& messageFunction() {
    static TDataModule1::MessageFunction show;
    return show;
}

} // namespace

// --- TFDConnection -----------------------------------------------------------------------

TFDConnection::TFDConnection(QObject* owner) : QObject(owner), access_(logdb::realSourceAccess()) {
    params_ << QStringLiteral("DriverID=MSAcc") << QStringLiteral("StringFormat=Unicode")
            << kDatabaseParam + QLatin1Char('=') + kInitialDatabasePath;
}

TFDConnection::~TFDConnection() = default;

QString TFDConnection::param(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& p : params_) {
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    }
    return QString();
}

// Matches without regard to case but writes back the caller's spelling: setParam("DATABASE", "x")
// turns "Database=old" into "DATABASE=x". An unknown name is appended. An engine already open is
// not touched; a new path counts at the next connect.
void TFDConnection::setParam(const QString& name, const QString& value) {
    const QString prefix = name + QLatin1Char('=');
    for (QString& p : params_) {
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            p = prefix + value;
            return;
        }
    }
    params_ << prefix + value;
}

bool TFDConnection::Connected() const {
    return engine_ != nullptr;
}

void TFDConnection::Open() {
    if (engine_)
        return;
    BusyCursor busy;
    auto engine = std::make_unique<logdb::LogEngine>(param(kDatabaseParam), access_);
    engine->connect();
    engine_ = std::move(engine);
    emit connectedChanged(true);
}

void TFDConnection::Close() {
    if (!engine_)
        return;
    emit connectedChanged(false); // queries let go of their results and the engine first
    engine_.reset();
}

void TFDConnection::setSourceAccess(logdb::SourceAccess access) {
    access_ = std::move(access);
}

// --- TFDQuery ------------------------------------------------------------------------------

TFDQuery::TFDQuery(TFDConnection* connection, QObject* owner)
    : QObject(owner), connection_(connection), model_(new logdb::ResultModel(this)),
      background_(new logdb::BackgroundQuery(model_, this)) {
    connect(connection_, &TFDConnection::connectedChanged, this, [this](bool connected) {
        if (!connected) {
            Close();
            releaseEngine();
        }
    });
    connect(background_, &logdb::BackgroundQuery::prepared, this, [this] {
        if (active_)
            return;
        active_ = true;
        emit activeChanged(true);
    });
    connect(background_, &logdb::BackgroundQuery::finished, this, [this](qint64 elapsedNs) {
        setLoading(false);
        emit resultReady(elapsedNs);
    });
    connect(background_, &logdb::BackgroundQuery::failed, this, [this](const QString& message) {
        // Closed before the signal, so a receiver of openFailed finds an inactive query with an
        // empty model.
        Close();
        emit openFailed(message);
    });
}

TFDQuery::~TFDQuery() {
    // The engine thread ends before the model and the connection's engine go.
    releaseEngine();
}

QAbstractTableModel* TFDQuery::model() const {
    return model_;
}

// Close() comes first, so rows of the old text cannot stay under the new one. The count text is
// left as it was.
void TFDQuery::setSQL(const QString& text) {
    Close();
    sql_ = text;
}

bool TFDQuery::Loading() const {
    return busy_ != nullptr;
}

qint64 TFDQuery::lastElapsedNs() const {
    return background_->lastElapsedNs();
}

qint64 TFDQuery::lastCount() const {
    return background_->lastCount();
}

void TFDQuery::setLoading(bool loading) {
    if (loading == Loading())
        return;
    if (loading)
        busy_ = std::make_unique<BusyCursor>();
    else
        busy_.reset();
    emit loadingChanged(loading);
}

void TFDQuery::start() {
    const BusyCursor busy; // also while connecting
    if (!connection_->Connected())
        connection_->Open();
    // Set after connecting, so a connection that fails to open leaves no loading state behind, and
    // before the background starts, so that a finish finds a state to clear.
    setLoading(true);
    background_->start(connection_->engine(), sql_, countSql_);
}

void TFDQuery::Open() {
    // With rows shown but more to come, active_ and Loading() are both true: start() is skipped
    // and the running text is waited for.
    if (active_ && !Loading())
        return;
    if (!Loading())
        start();
    try {
        background_->finishWithin(-1);
    } catch (...) {
        // Undoes the loading state from start() before the caller gets the exception; otherwise
        // busy_ would keep the cursor up.
        Close();
        throw;
    }
}

void TFDQuery::OpenAsync(int waitMs) {
    // Does nothing on an open or running query, so running the text again needs a Close() or
    // setSQL() first.
    if (active_ || Loading())
        return;
    start();
    try {
        background_->finishWithin(waitMs);
    } catch (...) {
        Close();
        throw;
    }
}

void TFDQuery::Close() {
    background_->abandon();
    setLoading(false);
    model_->clear();
    // The signal alone depends on active_: a text that has not reached prepared is abandoned all
    // the same, and closing twice emits activeChanged(false) once.
    if (!active_)
        return;
    active_ = false;
    emit activeChanged(false);
}

void TFDQuery::releaseEngine() {
    background_->stop();
}

// --- TDataModule1 --------------------------------------------------------------------------

TDataModule1::TDataModule1(QObject* owner)
    : QObject(owner), CheckOutConnection(new TFDConnection(this)),
      CheckOutQuery(new TFDQuery(CheckOutConnection, this)) {
    setObjectName(QStringLiteral("DataModule1"));
    CheckOutConnection->setObjectName(QStringLiteral("CheckOutConnection"));
    CheckOutQuery->setObjectName(QStringLiteral("CheckOutQuery"));
    CheckOutQuery->setSQL(kInitialLogQuery);
}

// The query closes first, while the engine exists; closing the connection then stops the
// background work and frees the engine.
TDataModule1::~TDataModule1() {
    CheckOutQuery->Close();
    CheckOutConnection->Close();
}

void TDataModule1::DataModuleCreate() {
    // read_database_settings() builds its paths from data_folder, so this assignment has to come
    // first.
    AppInfo.data_folder = init_app_info();
    const QString path = read_database_settings();
    // The connection names the configured file also while it is missing, so that a later
    // open (Refresh, a sort, a filter) finds it once it has been put in place.
    CheckOutConnection->setParam(kDatabaseParam, path);
    if (QFileInfo(path).isFile()) { // follows a link to its target
        CheckOutConnection->Open();
        // The window comes up while a large log is still loading.
        CheckOutQuery->OpenAsync(TFDQuery::kForegroundWaitMs);
    } else {
        showPlainMessage(QStringLiteral("Cannot find Checked Out database \r\n") + path +
                         QStringLiteral("\r\nCheck Settings Window on System Menu"));
    }
}

TDataModule1::MessageFunction TDataModule1::setMessageFunction(MessageFunction show) {
    MessageFunction previous = std::move(messageFunction());
    messageFunction() = std::move(show);
    return previous;
}

void TDataModule1::showPlainMessage(const QString& text) {
    if (messageFunction())
        messageFunction()(text);
}
