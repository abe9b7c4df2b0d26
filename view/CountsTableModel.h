// The rows of one table of the counts window: one user or one gage a row, with its entries,
// those still out, the longest time out and its latest entry (with whom or what, out when,
// back when). It sorts itself, numbers as numbers, and keeps its
// order when new counts come.
#pragma once

#include "data/query/EntryCounts.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class CountsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        EntriesColumn,
        StillOutColumn,
        LongestOutColumn,
        LastOtherColumn, // the user of a gage's latest entry, the gage of a user's
        LastOutColumn,
        LastBackColumn, // "still out" while the latest entry is
        ColumnCount
    };

    // `field`: the log's column the rows are counted by ("GageUser", "SerialNumber"), the first
    // column's title.
    explicit CountsTableModel(QString field, QObject* parent = nullptr);

    const QString& field() const { return field_; }
    // The rows, as countEntries gives them (in name order, numbered), sorted as the table was
    // last sorted. They are shared, not copied: the table keeps only its order of them.
    void setGroups(std::shared_ptr<const std::vector<logdb::EntryGroup>> groups);
    const logdb::EntryGroup& group(int row) const {
        return (*groups_)[order_[static_cast<std::size_t>(row)]];
    }

    QStringList titles() const;
    // A row's cells as values for the clipboard: the name, the counts, the longest time out to
    // one decimal (null when there is none), the latest entry's other name and dates as shown.
    QVariantList rowValues(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortGroups();

    QString field_;
    std::shared_ptr<const std::vector<logdb::EntryGroup>> groups_;
    std::vector<std::uint32_t> order_; // the group shown in each row
    int sortColumn_ = NameColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
