// The result of a query as a table model. Rows are held in chunks, each row as the number of
// the loaded table's row it shows (or, when it is not one, copied column by column), so a
// million-row result costs little more than four bytes a row, and any cell is read directly:
// the grid reads only the cells it shows.
//
// One way fills it: a BackgroundQuery reads the rows on the engine thread and hands them over
// in chunks (beginResult, appendChunk, endResult), the view knowing every row read so far;
// or it hands over the whole result at its end (replaceResult), the old rows shown meanwhile.
//
// A result with check-out and check-in times has one more column after its own: DaysOut
// (data/logdb/DaysOut.h), computed from the two as it is read, against the model's clock, in
// whole tenths of a day.
#pragma once

#include "data/query/ResultChunk.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace logdb {

// A result's columns and rows as they stand at one moment. The chunks never change once handed
// over, so another thread may read these rows while the model goes on.
struct ResultRows {
    std::vector<ResultColumn> columns;
    std::vector<std::shared_ptr<const ResultChunk>> chunks;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // No rows, no columns.
    void clear();

    // The result's columns (no rows yet), then its rows in order, then its end. appendChunk
    // throws AppError when the rows would be more than a model can count.
    void beginResult(std::vector<ResultColumn> columns);
    void appendChunk(std::shared_ptr<const ResultChunk> chunk);
    void endResult();
    // A whole result in one step: the view goes from the old rows to the new ones in one reset,
    // never through an empty model. Throws AppError (the model unchanged) when the rows would
    // be more than a model can count.
    void replaceResult(std::vector<ResultColumn> columns,
                       std::vector<std::shared_ptr<const ResultChunk>> chunks);

    // The time now in linear days, for DaysOut (tests set a fixed clock); null: the system
    // clock.
    void setClock(std::function<double()> now) { now_ = std::move(now); }

    // Every row of the result is in the model (also when the model is empty); the query that
    // fills it tells the end with its own signal.
    bool isComplete() const { return complete_; }

    // The typed value: null QVariant, qlonglong, double, QString, QByteArray, bool (Yes/No)
    // or QDateTime (Date/Time).
    QVariant value(int row, int column) const;
    // The cell as the grid shows it.
    QString text(int row, int column) const;
    QStringList columnNames() const;
    // The column of that name (letter case ignored), -1 when none.
    int columnNamed(const QString& name) const;
    // The first row whose cell in `column` is the integer `value`, -1 when none.
    int findInteger(int column, qint64 value) const;

    // The first row whose cell in `column` is a number from `low` up to, not including, `high`
    // (dates are numbers of days), -1 when none.
    int findNumberIn(int column, double low, double high) const;
    // The rows whose cell in `column` is one of the integers `values`, in row order.
    std::vector<int> rowsWithIntegers(int column, const std::unordered_set<qint64>& values) const;
    // How many different texts the column's cells hold (nulls and other values not counted).
    int distinctTextCount(int column) const;
    // The columns and the chunks held now.
    ResultRows snapshot() const { return {columns_, chunks_}; }

    // Bytes held by the result's chunks (not the loaded tables whose rows they show).
    std::size_t storeBytes() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The chunk holding `row` and the row's place in it.
    const ResultChunk& chunkOf(int row, std::size_t& at) const;
    // The columns the result itself has (DaysOut not counted).
    int storedColumnCount() const { return static_cast<int>(columns_.size()); }
    bool isDaysOut(int column) const { return checkOut_ >= 0 && column == storedColumnCount(); }
    // Finds the columns DaysOut is computed from, once the result's columns are known.
    void findDaysOutSources();
    std::optional<double> numberAt(int row, int column) const;
    // The row's DaysOut in tenths of a day; none without a check-out time.
    std::optional<double> daysOutAt(int row) const;
    void resetStorage();
    // Calls `visit(row, cells, place)` for each cell of one of the result's own columns, in row
    // order, until it returns false.
    template <typename Visit> void visitCells(int column, Visit visit) const;
    // The first row whose cell in `column` `match(cells, place)` accepts, -1 when none.
    template <typename Match> int findRow(int column, Match match) const;

    std::vector<ResultColumn> columns_;
    std::vector<std::shared_ptr<const ResultChunk>> chunks_;
    std::vector<int> chunkStarts_; // the first row of each chunk
    int rows_ = 0;
    bool complete_ = true;
    int checkOut_ = -1;
    int checkIn_ = -1;
    std::function<double()> now_;
};

} // namespace logdb
