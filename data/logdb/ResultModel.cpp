/*
 * Steps a SQLite statement into typed column stores and presents the rows to Qt views. Setting a
 * statement chooses from the declared types how columns are shown and reads a first batch; later
 * rows come through fetchMore or fetchAll. Rows held and rows announced are counted apart:
 * stepRows raises the first count, and publishStoredRows brings the second up to it inside Qt's
 * insert calls. The statement handle also says whether rows remain, so it is reset at the last row
 * and at an error.
 */
#include "data/logdb/ResultModel.h"

#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/TableLoader.h"

#include <QLocale>

#include <limits>

namespace logdb {
namespace {

// The declared type is null for a computed column such as count(*), so such a column never matches
// and is shown plain. ASCII case is ignored.
bool declaredAs(const char* decl, const char* type) {
    return decl && sqlite3_stricmp(decl, type) == 0;
}

} // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() = default;

void ResultModel::clear() {
    beginResetModel();
    stmt_.reset();
    columns_.clear();
    stored_ = published_ = 0;
    fetchError_.clear();
    endResetModel();
}

void ResultModel::setStatement(Statement stmt, const QString& context) {
    beginResetModel();
    stmt_ = std::move(stmt);
    context_ = context;
    columns_.clear();
    stored_ = published_ = 0;
    fetchError_.clear();
    // A null statement gives a model without columns; stepRows then returns 0 at once and the
    // model counts as complete.
    const int n = stmt_ ? sqlite3_column_count(stmt_.get()) : 0;
    columns_.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        Column& c = columns_[static_cast<std::size_t>(k)];
        // The name is copied because the statement that owns the text may be finalized before this
        // function ends, when the first batch holds all rows.
        c.name = QString::fromUtf8(sqlite3_column_name(stmt_.get(), k));
        const char* decl = sqlite3_column_decltype(stmt_.get(), k);
        c.render = declaredAs(decl, kDateTimeType)  ? Render::Date
                   : declaredAs(decl, kBooleanType) ? Render::YesNo
                                                    : Render::Plain;
    }
    // The first batch is read inside the model reset, so views find columns and rows together and
    // no row insertion has to be announced.
    try {
        stepRows(kBatchRows);
    } catch (...) {
        // The reset must be ended on this path too, or the views would stay in the middle of it.
        // Rows stepped before the failure are dropped with their columns.
        stmt_.reset();
        columns_.clear();
        stored_ = 0;
        endResetModel();
        throw;
    }
    // Set before the reset ends, because views ask for the row count as soon as it does.
    published_ = stored_;
    endResetModel();
}

// Stores rows without telling the views, so a caller must either publish them afterwards or be
// inside a reset. Rows stepped before an error stay counted in stored_.
int ResultModel::stepRows(int limit) {
    int got = 0;
    sqlite3_stmt* s = stmt_.get();
    while (s && got < limit) {
        // Qt numbers rows with int. Testing before the step keeps the increment of stored_ below
        // from overflowing.
        if (stored_ == std::numeric_limits<int>::max()) {
            stmt_.reset();
            throw AppError(
                QStringLiteral("The result has too many rows to show.\n%1").arg(context_));
        }
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) {
            stmt_.reset(); // releases the statement's sorter memory at once
            break;
        }
        if (rc != SQLITE_ROW) {
            // The message is read before the statement is finalized, because the connection that
            // holds it is found through the statement.
            const QString reason = sqliteReason(rc, sqlite3_errmsg(sqlite3_db_handle(s)));
            stmt_.reset();
            throw AppError(QStringLiteral("The query failed: %1.\n%2").arg(reason, context_));
        }
        // A row appends one cell to each column, nulls included, so all columns keep the same
        // length and one row number is good for all of them.
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            CellColumn& cells = columns_[k].cells;
            const int i = static_cast<int>(k);
            const int type = sqlite3_column_type(s, i);
            switch (type) {
            case SQLITE_INTEGER:
                cells.appendInteger(sqlite3_column_int64(s, i));
                break;
            case SQLITE_FLOAT:
                cells.appendDouble(sqlite3_column_double(s, i));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* data = type == SQLITE_TEXT
                                       ? static_cast<const void*>(sqlite3_column_text(s, i))
                                       : sqlite3_column_blob(s, i);
                // The length is asked for after the pointer: fetching text may convert it, and the
                // count must be that of the converted bytes.
                const auto len = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
                // SQLite returns a null pointer for an empty blob, so the length is forced to 0
                // with it.
                const std::string_view bytes(static_cast<const char*>(data), data ? len : 0);
                if (type == SQLITE_TEXT)
                    cells.appendText(bytes);
                else
                    cells.appendBlob(bytes);
                break;
            }
            default:
                cells.appendNull();
                break;
            }
        }
        ++stored_;
        ++got;
    }
    return got;
}

// The last row given to Qt is inclusive: with 256 rows published and 4352 stored, rows 256 to 4351
// are announced. Without new rows the range would end before it starts, hence the early return.
void ResultModel::publishStoredRows() {
    if (stored_ == published_)
        return;
    beginInsertRows(QModelIndex(), published_, stored_ - 1);
    published_ = stored_;
    endInsertRows();
}

// Steps in chunks of 65536 rows until the statement is reset, then announces them as one
// insertion. After an error the rows read so far are still published before the exception goes on.
void ResultModel::fetchAll() {
    try {
        while (stmt_)
            stepRows(1 << 16);
    } catch (...) {
        publishStoredRows();
        throw;
    }
    publishStoredRows();
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && stmt_ != nullptr;
}

void ResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !stmt_)
        return;
    // Called by views while they lay out or paint: an error must not leave this function.
    try {
        stepRows(kBatchRows * 16);
    } catch (const std::exception& e) {
        // The text is kept as well as signalled, and the rows stepped before the failure are
        // published first, so a slot on the signal already finds them.
        fetchError_ = QString::fromUtf8(e.what());
        publishStoredRows();
        emit fetchFailed(fetchError_);
        return;
    }
    publishStoredRows();
}

// Bounded by stored_ rather than published_, so a row can be read before the views know of it.
// Positions outside the store give a null QVariant.
QVariant ResultModel::value(int row, int column) const {
    if (row < 0 || row >= stored_ || column < 0 || column >= columnCount())
        return QVariant();
    const Column& c = columns_[static_cast<std::size_t>(column)];
    const auto r = static_cast<std::size_t>(row);
    // The type of the cell decides, not that of the column, since SQLite may return different
    // types in one column. A text in a date column therefore stays a text.
    switch (c.cells.typeAt(r)) {
    case SQLITE_INTEGER:
        if (c.render == Render::YesNo)
            return QVariant(c.cells.cellAt(r) != 0);
        if (c.render == Render::Date)
            return dateTimeFromLinear(static_cast<double>(c.cells.cellAt(r)));
        return QVariant(static_cast<qlonglong>(c.cells.cellAt(r)));
    case SQLITE_FLOAT:
        if (c.render == Render::Date)
            return dateTimeFromLinear(c.cells.doubleAt(r));
        return QVariant(c.cells.doubleAt(r));
    case SQLITE_TEXT: {
        const std::string_view t = c.cells.bytesAt(r);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case SQLITE_BLOB: {
        const std::string_view b = c.cells.bytesAt(r);
        return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
    }
    default:
        return QVariant();
    }
}

// Does not check its arguments; data() has checked them against the published rows.
QString ResultModel::displayText(int row, int column) const {
    const Column& c = columns_[static_cast<std::size_t>(column)];
    const auto r = static_cast<std::size_t>(row);
    const QLocale locale;
    switch (c.cells.typeAt(r)) {
    case SQLITE_INTEGER:
        if (c.render == Render::YesNo)
            return c.cells.cellAt(r) ? QStringLiteral("True") : QStringLiteral("False");
        if (c.render == Render::Date)
            return formatDateTime(static_cast<double>(c.cells.cellAt(r)), locale);
        return QString::number(c.cells.cellAt(r));
    case SQLITE_FLOAT:
        if (c.render == Render::Date)
            return formatDateTime(c.cells.doubleAt(r), locale);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the
        // decimal sign of the locale.
        return locale.toString(c.cells.doubleAt(r), 'g', 15);
    case SQLITE_TEXT:
        return value(row, column).toString();
    case SQLITE_BLOB:
        return QStringLiteral("(BLOB)");
    default:
        return QString();
    }
}

QStringList ResultModel::columnNames() const {
    QStringList names;
    for (const Column& c : columns_)
        names << c.name;
    return names;
}

std::size_t ResultModel::storeBytes() const {
    std::size_t total = 0;
    for (const Column& c : columns_)
        total += c.cells.memoryBytes();
    return total;
}

// A valid parent is a cell, and the cells of a table have no children.
int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= published_ || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    return QVariant();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount()
                   ? QVariant(columns_[static_cast<std::size_t>(section)].name)
                   : QVariant();
    // Row headers count from 1 while sections count from 0.
    return section + 1;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace logdb
