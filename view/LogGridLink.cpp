/*
 * Presents another table model under a column list of its own and reads cells through it on
 * demand. setSource stores the source and the member names, remapColumns turns those names into
 * source column numbers, and data looks the numbers up. connectSource repeats the source's resets
 * and row changes as the link's own, so a row has the same number on both sides. Changes to the
 * source's columns only redo the mapping. The size of headers_ is the column count, so code that
 * resizes it calls remapColumns before ending the model change.
 */
#include "view/LogGridLink.h"

LogGridLink::LogGridLink(QObject* parent) : QAbstractTableModel(parent) {}

void LogGridLink::setSource(QAbstractItemModel* source, const QStringList& memberNames) {
    beginResetModel();
    // Without this, linking the same source again would deliver its signals twice and unbalance
    // the begin and end calls.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    members_ = memberNames;
    // Header texts are written once, when the columns are created; a text the program set
    // later stays through every re-query.
    while (headers_.size() < members_.size())
        headers_.append(members_.at(headers_.size()));
    while (headers_.size() > members_.size())
        headers_.removeLast();
    // Must come before endResetModel, because views read the cells again as soon as the reset
    // ends.
    remapColumns();
    connectSource();
    endResetModel();
}

void LogGridLink::connectSource() {
    if (!source_)
        return;
    QAbstractItemModel* s = source_;
    // Rows below a parent are not part of the table. The begin and end handlers apply the same
    // test, so they stay paired.
    auto top = [](const QModelIndex& parent) {
        return !parent.isValid();
    };
    connections_ << connect(s, &QAbstractItemModel::modelAboutToBeReset, this,
                            [this] { beginResetModel(); });
    connections_ << connect(s, &QAbstractItemModel::modelReset, this, [this] {
        // The new result may have its fields in another order, so the mapping is redone while the
        // reset is still open.
        remapColumns();
        endResetModel();
    });
    // A layout change may move rows and columns alike; the view needs no persistent
    // indexes from us, so it is passed on as a reset (columns and widths stay).
    connections_ << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
                            [this] { beginResetModel(); });
    connections_ << connect(s, &QAbstractItemModel::layoutChanged, this, [this] {
        remapColumns();
        endResetModel();
    });
    // rowCount is read live from the source, so the begin call has to be made on the source's
    // "about to" signal, before the count changes.
    connections_ << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                            [this, top](const QModelIndex& p, int first, int last) {
                                if (top(p))
                                    beginInsertRows(QModelIndex(), first, last);
                            });
    connections_ << connect(s, &QAbstractItemModel::rowsInserted, this,
                            [this, top](const QModelIndex& p, int, int) {
                                if (top(p))
                                    endInsertRows();
                            });
    connections_ << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                            [this, top](const QModelIndex& p, int first, int last) {
                                if (top(p))
                                    beginRemoveRows(QModelIndex(), first, last);
                            });
    connections_ << connect(s, &QAbstractItemModel::rowsRemoved, this,
                            [this, top](const QModelIndex& p, int, int) {
                                if (top(p))
                                    endRemoveRows();
                            });
    // The link's own column count does not depend on the source's fields, so no column insert or
    // remove is announced: the mapping is redone and the cells are reported as changed. With no
    // rows there is no last cell to name.
    auto fieldsChanged = [this] {
        remapColumns();
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    };
    connections_ << connect(s, &QAbstractItemModel::columnsInserted, this, fieldsChanged);
    connections_ << connect(s, &QAbstractItemModel::columnsRemoved, this, fieldsChanged);
    connections_ << connect(s, &QAbstractItemModel::columnsMoved, this, fieldsChanged);
    connections_ << connect(s, &QAbstractItemModel::headerDataChanged, this, fieldsChanged);
    // Source column numbers mean nothing to the grid, so the changed rows are reported across
    // their full width.
    connections_ << connect(s, &QAbstractItemModel::dataChanged, this,
                            [this](const QModelIndex& from, const QModelIndex& to) {
                                if (from.isValid() && to.isValid() && columnCount() > 0)
                                    emit dataChanged(index(from.row(), 0),
                                                     index(to.row(), columnCount() - 1));
                            });
    // Qt clears source_ before it emits destroyed, so remapColumns leaves every column at -1 and
    // rowCount gives 0. The connections end with the sender and only their handles are dropped.
    connections_ << connect(s, &QObject::destroyed, this, [this] {
        beginResetModel();
        connections_.clear();
        remapColumns();
        endResetModel();
    });
}

void LogGridLink::remapColumns() {
    // Sets the length as well as the values; a column without a matching field keeps -1.
    sourceColumns_.fill(-1, headers_.size());
    if (!source_)
        return;
    const int fields = source_->columnCount();
    // Both bounds are needed: setColumnCountTo changes headers_ but not members_, so either list
    // may be the longer one.
    for (int column = 0; column < members_.size() && column < sourceColumns_.size(); ++column) {
        for (int field = 0; field < fields; ++field) {
            const QString name = source_->headerData(field, Qt::Horizontal).toString();
            // Case is ignored and the first match wins: members ID, GageUser over fields gageuser,
            // id give 1, 0.
            if (name.compare(members_.at(column), Qt::CaseInsensitive) == 0) {
                sourceColumns_[column] = field;
                break;
            }
        }
    }
}

int LogGridLink::sourceColumn(int column) const {
    return column >= 0 && column < sourceColumns_.size() ? sourceColumns_.at(column) : -1;
}

QString LogGridLink::headerText(int column) const {
    return column >= 0 && column < headers_.size() ? headers_.at(column) : QString();
}

void LogGridLink::setHeaderText(int column, const QString& text) {
    if (column < 0 || column >= headers_.size() || headers_.at(column) == text)
        return;
    headers_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void LogGridLink::setColumnCountTo(int count) {
    count = qMax(0, count);
    const int old = headers_.size();
    // The announced range is inclusive: growing from 6 to 8 inserts columns 6 to 7, shrinking from
    // 8 to 6 removes the same two. An equal count signals nothing.
    if (count > old) {
        beginInsertColumns(QModelIndex(), old, count - 1);
        while (headers_.size() < count)
            headers_.append(QString());
        remapColumns();
        endInsertColumns();
    } else if (count < old) {
        beginRemoveColumns(QModelIndex(), count, old - 1);
        headers_.resize(count);
        remapColumns();
        endRemoveColumns();
    }
}

int LogGridLink::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !source_)
        return 0;
    return source_->rowCount();
}

int LogGridLink::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : headers_.size();
}

QVariant LogGridLink::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !source_)
        return {};
    // The value itself (EditRole) tells the grid a missing value from an empty text.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole &&
        role != Qt::ToolTipRole)
        return {};
    const int field = sourceColumn(index.column());
    // A column the result lacks returns an invalid value, not an empty text.
    if (field < 0)
        return {};
    return source_->data(source_->index(index.row(), field), role);
}

QVariant LogGridLink::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    // Row numbers shown start at 1, so model row 0 reads 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags LogGridLink::flags(const QModelIndex& index) const {
    // Selectable and enabled, never editable: the log cannot be changed in the grid.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool LogGridLink::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && source_ && source_->canFetchMore(QModelIndex());
}

void LogGridLink::fetchMore(const QModelIndex& parent) {
    // Nothing is inserted here: rows the source adds come back through the rowsInserted handlers.
    if (!parent.isValid() && source_)
        source_->fetchMore(QModelIndex());
}
