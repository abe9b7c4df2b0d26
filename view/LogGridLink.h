// The link between the log query's result and the log grid: grid column k shows the result
// field named by member k, whatever order the query returns its fields in. The link has a
// fixed number of columns, so the grid keeps its columns (and their widths) while the query
// is closed and reopened, and it holds the header texts the grid shows in its row 0.
// It never copies rows: every cell is read from the result model when it is drawn.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

class LogGridLink : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogGridLink(QObject* parent = nullptr);

    // Links to `source` (may be null: no data rows). The header texts are set from the member
    // names when the columns are first created; later links and re-queries keep them.
    void setSource(QAbstractItemModel* source, const QStringList& memberNames);
    QAbstractItemModel* source() const { return source_; }

    QString headerText(int column) const;
    void setHeaderText(int column, const QString& text);

    // Grows or shrinks the grid's column set; new columns have no member and stay empty.
    void setColumnCountTo(int count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The source column shown in grid column `column`, or -1 when the result lacks that field.
    int sourceColumn(int column) const;

private:
    void remapColumns();
    void connectSource();

    QPointer<QAbstractItemModel> source_;
    QStringList members_;
    QStringList headers_;
    QVector<int> sourceColumns_;
    QVector<QMetaObject::Connection> connections_;
};
