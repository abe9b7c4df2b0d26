// The result of a query as a table model. Rows are fetched from the running statement in
// batches as the view asks for them and kept column by column in CellColumns, so a
// million-row result costs little more than its data, and any fetched cell is read directly.
#pragma once

#include "data/logdb/CellColumn.h"
#include "data/logdb/SqliteHandles.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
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

    // Fetches every remaining row (throws AppError on failure).
    void fetchAll();
    bool isComplete() const { return !stmt_; }

    // The typed value: null QVariant, qlonglong, double, QString, QByteArray, bool (Yes/No)
    // or QDateTime (Date/Time).
    QVariant value(int row, int column) const;
    QStringList columnNames() const;
    // Bytes held by the column store.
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
    // A fetch asked for by a view failed; the rows fetched before stay.
    void fetchFailed(const QString& message);

private:
    enum class Render : std::uint8_t { Plain, Date, YesNo };
    struct Column {
        QString name;
        Render render = Render::Plain;
        // A result is read once and mostly shown in part: repeats are kept once only while
        // that pays.
        CellColumn cells{CellColumn::Repeats::WhileWorthIt};
    };

    // Steps up to `limit` rows into the store; returns how many. Throws AppError.
    int stepRows(int limit);
    void publishStoredRows();
    QString displayText(int row, int column) const;

    Statement stmt_;
    QString context_;
    std::vector<Column> columns_;
    int stored_ = 0;    // rows in the store
    int published_ = 0; // rows the views know of
    QString fetchError_;
};

} // namespace logdb
