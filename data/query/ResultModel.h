// The result of a query as a table model. Rows are held in chunks, each row as the number of
// the loaded table's row it shows (or, when it is not one, copied column by column), so a
// million-row result costs little more than four bytes a row, and any cell is read directly:
// the grid reads only the cells it shows.
//
// Two ways to fill it: setStatement() steps a statement on the calling thread, a batch at a
// time as a view asks for more; or a BackgroundQuery reads the rows on the engine thread and
// hands them over in chunks (beginResult, appendChunk, endResult), the view knowing every row
// read so far.
#pragma once

#include "data/logdb/SqliteHandles.h"
#include "data/query/ResultChunk.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace logdb {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // Rows fetched per batch; the first batch is fetched when a statement is set.
    static constexpr int kBatchRows = 256;

    // Runs `stmt` and fetches its first batch. Throws AppError (the model is then empty);
    // `context` names the file and the query in the message.
    void setStatement(Statement stmt, const QString& context);
    // No rows, no columns, no statement.
    void clear();

    // A result read elsewhere: its columns (no rows yet), then its rows in order, then its end.
    void beginResult(std::vector<ResultColumn> columns);
    void appendChunk(std::shared_ptr<const ResultChunk> chunk);
    void endResult();

    // Fetches every remaining row of a statement (throws AppError on failure).
    void fetchAll();
    // Every row of the result is in the model (also when the model is empty).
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

    // For whoever needs every entry of the current result in its current order (copy,
    // export): runs `ready` once the whole result is in the model, at once when it is
    // complete already, and on the model's thread. Rows 0 .. rowCount() - 1 are then every
    // entry, read with value() or text(). Not run when the result is replaced or cleared
    // first, or when `context` is gone; a failed fetch is reported by fetchFailed instead.
    void whenComplete(QObject* context, std::function<void()> ready);

    // Bytes held by the result's chunks (not the loaded tables whose rows they show).
    std::size_t storeBytes() const;
    // The last error met while fetching on behalf of a view (empty when none).
    QString fetchError() const { return fetchError_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Every row of the current result is in the model.
    void resultComplete();
    // A fetch asked for by a view failed; the rows fetched before stay.
    void fetchFailed(const QString& message);

private:
    // The chunk holding `row` and the row's place in it.
    const ResultChunk& chunkOf(int row, std::size_t& at) const;
    // Steps up to `limit` rows of the statement into a new chunk. Throws AppError.
    void stepRows(int limit);
    void markComplete();
    void resetStorage();

    Statement stmt_;
    QString context_;
    std::vector<ResultColumn> columns_;
    std::vector<std::shared_ptr<const ResultChunk>> chunks_;
    std::vector<int> chunkStarts_; // the first row of each chunk
    int rows_ = 0;
    bool complete_ = true;
    // Counts the results the model has held, so a wait for one result ends with it.
    quint64 generation_ = 0;
    QString fetchError_;
};

} // namespace logdb
