/*
 * Presents a query result to Qt's views as a read-only table over shared chunks. A result arrives
 * either piece by piece, begun, appended to and ended, or all at once as a replacement. Each cell
 * access finds the chunk by the row's number, then asks it for the column's cells and the place
 * among them. When the result has both the check-out and the check-in column but no days-out
 * column of its own, one calculated column is added after the stored ones.
 */
#include "data/query/ResultModel.h"

#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/DaysOut.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace logdb {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() = default;

// Sends no signals, so it must run between beginResetModel and endResetModel. An empty model
// counts as complete; beginResult changes that afterwards.
void ResultModel::resetStorage() {
    columns_.clear();
    chunks_.clear();
    chunkStarts_.clear();
    rows_ = 0;
    complete_ = true;
    checkOut_ = -1;
    checkIn_ = -1;
}

// Needs `columns_` filled and `checkOut_` still -1, as resetStorage leaves it; otherwise
// columnNamed could answer with the calculated column. Both sources are set together or not at
// all, which is why other methods test `checkOut_` alone.
void ResultModel::findDaysOutSources() {
    const int checkOut = columnNamed(QLatin1String(kDaysOutFrom));
    const int checkIn = columnNamed(QLatin1String(kDaysOutTo));
    if (checkOut >= 0 && checkIn >= 0 && columnNamed(QLatin1String(kDaysOutColumn)) < 0) {
        checkOut_ = checkOut;
        checkIn_ = checkIn;
    }
}

// Checks no bounds: the row must exist and the column must be a stored one.
std::optional<double> ResultModel::numberAt(int row, int column) const {
    std::size_t at = 0;
    const ResultChunk& chunk = chunkOf(row, at);
    std::size_t r = 0;
    return chunk.cells(static_cast<std::size_t>(column), at, r).numberAt(r);
}

std::optional<double> ResultModel::daysOutAt(int row) const {
    // The clock is read at each call, so the same row may give a later value when asked again.
    const double now = now_ ? now_() : linearFromDateTime(QDateTime::currentDateTime());
    const std::optional<double> days =
        daysOut(numberAt(row, checkOut_), numberAt(row, checkIn_), now);
    if (!days)
        return std::nullopt;
    // Whole tenths, as the still-out mark and the counts give a time out.
    return std::floor(*days * 10) / 10;
}

void ResultModel::clear() {
    beginResetModel();
    resetStorage();
    endResetModel();
}

// The reset ends with the columns known and no rows, so views can show the header while chunks are
// still to come.
void ResultModel::beginResult(std::vector<ResultColumn> columns) {
    beginResetModel();
    resetStorage();
    columns_ = std::move(columns);
    findDaysOutSources();
    complete_ = false;
    endResetModel();
}

void ResultModel::appendChunk(std::shared_ptr<const ResultChunk> chunk) {
    const int n = chunk ? chunk->rowCount() : 0;
    // beginInsertRows needs at least one row, so a null or empty chunk is dropped here.
    if (n == 0)
        return;
    // Written as a subtraction because `rows_ + n` could itself overflow. Checked before any
    // change, so a throw leaves the rows as they were.
    if (rows_ > std::numeric_limits<int>::max() - n)
        throw AppError(QStringLiteral("The result has too many rows to show."));
    // Qt takes the last row inclusively: 50 rows added to 100 are rows 100 to 149.
    beginInsertRows(QModelIndex(), rows_, rows_ + n - 1);
    chunkStarts_.push_back(rows_);
    chunks_.push_back(std::move(chunk));
    rows_ += n;
    endInsertRows();
}

void ResultModel::endResult() {
    complete_ = true;
}

void ResultModel::replaceResult(std::vector<ResultColumn> columns,
                                std::vector<std::shared_ptr<const ResultChunk>> chunks) {
    // The starts are worked out before the reset, so a result that is too large throws while the
    // old one is still whole.
    std::vector<int> starts;
    int rows = 0;
    for (const auto& chunk : chunks) {
        const int n = chunk ? chunk->rowCount() : 0;
        if (rows > std::numeric_limits<int>::max() - n)
            throw AppError(QStringLiteral("The result has too many rows to show."));
        // Empty chunks get a start as well, which keeps `starts` in step with `chunks` for the
        // loop below.
        starts.push_back(rows);
        rows += n;
    }
    beginResetModel();
    resetStorage();
    columns_ = std::move(columns);
    findDaysOutSources();
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        if (chunks[k] && chunks[k]->rowCount() > 0) {
            chunkStarts_.push_back(starts[k]);
            chunks_.push_back(std::move(chunks[k]));
        }
    }
    rows_ = rows;
    endResetModel();
}

// Finds the first chunk that starts after `row` and steps back one. With starts 0, 100 and 250,
// row 120 stops at 250, so the chunk is the second and `at` is 20. The row must be within the
// result, or the step back leaves the list.
const ResultChunk& ResultModel::chunkOf(int row, std::size_t& at) const {
    const auto next = std::upper_bound(chunkStarts_.begin(), chunkStarts_.end(), row);
    const auto k = static_cast<std::size_t>(next - chunkStarts_.begin()) - 1;
    at = static_cast<std::size_t>(row - chunkStarts_[k]);
    return *chunks_[k];
}

// The typed value, for the edit role; null cells and places outside the table give an invalid
// QVariant.
QVariant ResultModel::value(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return QVariant();
    // Must come before `columns_` is indexed: the calculated column has no entry there.
    if (isDaysOut(column)) {
        const std::optional<double> days = daysOutAt(row);
        return days ? QVariant(*days) : QVariant();
    }
    const auto k = static_cast<std::size_t>(column);
    const CellRender render = columns_[k].render;
    std::size_t at = 0;
    const ResultChunk& chunk = chunkOf(row, at);
    std::size_t r = 0;
    const CellColumn& cells = chunk.cells(k, at, r);
    switch (cells.typeAt(r)) {
    // The stored type decides first and the column's declared type only refines it, since SQLite
    // may hold a whole-number date as an integer.
    case SQLITE_INTEGER:
        if (render == CellRender::YesNo)
            return QVariant(cells.cellAt(r) != 0);
        if (render == CellRender::Date)
            return dateTimeFromLinear(static_cast<double>(cells.cellAt(r)));
        return QVariant(static_cast<qlonglong>(cells.cellAt(r)));
    case SQLITE_FLOAT:
        if (render == CellRender::Date)
            return dateTimeFromLinear(cells.doubleAt(r));
        return QVariant(cells.doubleAt(r));
    case SQLITE_TEXT: {
        const std::string_view t = cells.bytesAt(r);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case SQLITE_BLOB: {
        const std::string_view b = cells.bytesAt(r);
        return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
    }
    default:
        return QVariant();
    }
}

// Follows the same cases as value(), but gives what is displayed; a null cell is an empty string.
QString ResultModel::text(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return QString();
    if (isDaysOut(column)) {
        const std::optional<double> days = daysOutAt(row);
        return days ? QLocale().toString(*days, 'f', 1) : QString();
    }
    const auto k = static_cast<std::size_t>(column);
    const CellRender render = columns_[k].render;
    std::size_t at = 0;
    const ResultChunk& chunk = chunkOf(row, at);
    std::size_t r = 0;
    const CellColumn& cells = chunk.cells(k, at, r);
    const QLocale locale;
    switch (cells.typeAt(r)) {
    case SQLITE_INTEGER:
        if (render == CellRender::YesNo)
            return cells.cellAt(r) ? QStringLiteral("True") : QStringLiteral("False");
        if (render == CellRender::Date)
            return formatDateTime(static_cast<double>(cells.cellAt(r)), locale);
        return QString::number(cells.cellAt(r));
    case SQLITE_FLOAT:
        if (render == CellRender::Date)
            return formatDateTime(cells.doubleAt(r), locale);
        // Fifteen significant digits hide binary rounding: 0.30000000000000004 shows as 0.3.
        return locale.toString(cells.doubleAt(r), 'g', 15);
    case SQLITE_TEXT: {
        const std::string_view t = cells.bytesAt(r);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case SQLITE_BLOB:
        return QStringLiteral("(BLOB)");
    default:
        return QString();
    }
}

QStringList ResultModel::columnNames() const {
    QStringList names;
    for (const ResultColumn& c : columns_)
        names << c.name;
    // The calculated name goes last, matching the index columnNamed gives it and the extra column
    // in columnCount.
    if (checkOut_ >= 0)
        names << QLatin1String(kDaysOutColumn);
    return names;
}

// Ignores letter case and takes the first of several columns with the same name.
int ResultModel::columnNamed(const QString& name) const {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (columns_[k].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    }
    // With five stored columns, 0 to 4, the calculated one is column 5.
    if (checkOut_ >= 0 && name.compare(QLatin1String(kDaysOutColumn), Qt::CaseInsensitive) == 0)
        return storedColumnCount();
    return -1;
}

// Calls `visit` with the model's row number, the cells and the place in them, in row order, until
// it returns false. The calculated column has no cells, so the searches built on this find nothing
// in it.
template <typename Visit> void ResultModel::visitCells(int column, Visit visit) const {
    if (column < 0 || column >= storedColumnCount())
        return;
    const auto k = static_cast<std::size_t>(column);
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const ResultChunk& chunk = *chunks_[c];
        for (int row = 0; row < chunk.rowCount(); ++row) {
            std::size_t r = 0;
            const CellColumn& cells = chunk.cells(k, static_cast<std::size_t>(row), r);
            if (!visit(chunkStarts_[c] + row, cells, r))
                return;
        }
    }
}

template <typename Match> int ResultModel::findRow(int column, Match match) const {
    int found = -1;
    visitCells(column, [&](int row, const CellColumn& cells, std::size_t r) {
        // The visitor's result means "go on", so a cell that doesn't match returns true.
        if (!match(cells, r))
            return true;
        found = row;
        return false;
    });
    return found;
}

// Only integer cells match: a cell holding 5.0 is not found by 5.
int ResultModel::findInteger(int column, qint64 value) const {
    return findRow(column, [value](const CellColumn& cells, std::size_t r) {
        return cells.typeAt(r) == SQLITE_INTEGER && cells.cellAt(r) == value;
    });
}

// The range is half open: 10 to 11 finds 10 and 10.99 but not 11, so adjoining ranges never share
// a value.
int ResultModel::findNumberIn(int column, double low, double high) const {
    return findRow(column, [low, high](const CellColumn& cells, std::size_t r) {
        const std::optional<double> number = cells.numberAt(r);
        return number && *number >= low && *number < high;
    });
}

// The rows come out in ascending order, each at most once.
std::vector<int> ResultModel::rowsWithIntegers(int column,
                                               const std::unordered_set<qint64>& values) const {
    std::vector<int> rows;
    if (values.empty())
        return rows;
    visitCells(column, [&](int row, const CellColumn& cells, std::size_t r) {
        if (cells.typeAt(r) == SQLITE_INTEGER && values.count(cells.cellAt(r)) > 0)
            rows.push_back(row);
        return true;
    });
    return rows;
}

// Counts text cells by their exact bytes: "a" and "A" are two, while nulls, numbers and blobs are
// left out.
int ResultModel::distinctTextCount(int column) const {
    // The chunks keep the texts where they are for as long as the model holds them.
    std::unordered_set<std::string_view> texts;
    visitCells(column, [&](int, const CellColumn& cells, std::size_t r) {
        if (cells.typeAt(r) == SQLITE_TEXT)
            texts.insert(cells.bytesAt(r));
        return true;
    });
    return static_cast<int>(texts.size());
}

// Leaves out the cells of loaded tables that the chunks merely refer to.
std::size_t ResultModel::storeBytes() const {
    std::size_t total = 0;
    for (const auto& chunk : chunks_)
        total += chunk->memoryBytes();
    return total;
}

// A table has no child rows, so Qt expects 0 for a valid parent.
int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : storedColumnCount() + (checkOut_ >= 0 ? 1 : 0);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // The edit role carries the typed value, so a caller can get a number or date instead of its
    // displayed text.
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    return QVariant();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(columnNames().at(section))
                                                       : QVariant();
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

// Without the editable flag, views offer no editing even though the edit role returns values.
Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace logdb
