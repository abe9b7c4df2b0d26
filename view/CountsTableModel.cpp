/*
 * Shows counted groups as table rows without copying or moving them: order_ holds indexes into the
 * shared vector, and every read of a row goes through it. Both new groups and a click on a header
 * end in sortGroups, which rearranges only those indexes by the remembered column and direction.
 * Cells are made on demand, as localized text for the view in data and as plain values for the
 * clipboard in rowValues.
 */
#include "view/CountsTableModel.h"

#include "data/logdb/AccessDates.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One decimal, so 2.34 becomes 2.3. Both the view and the clipboard use it, which keeps them in
// agreement; sorting compares the unrounded days.
double roundedDays(double days) {
    return std::round(days * 10) / 10;
}

const QString kStillOut = QStringLiteral("still out");

QString lastOut(const logdb::EntryGroup& g) {
    return g.hasLatest && g.latestHasOut ? logdb::formatDateTime(g.latestOutDays) : QString();
}

// A group without a latest entry gives an empty text, so the missing entry is not taken for one
// that is still out.
QString lastBack(const logdb::EntryGroup& g) {
    if (!g.hasLatest)
        return QString();
    return g.latestIsBack ? logdb::formatDateTime(g.latestInDays) : kStillOut;
}

// The other key of the latest entry: the user of a gage's, the gage of a user's.
QString otherField(const QString& field) {
    // Any field other than GageUser counts as the gage side.
    return field == QLatin1String("GageUser") ? QStringLiteral("SerialNumber")
                                              : QStringLiteral("GageUser");
}

} // namespace

CountsTableModel::CountsTableModel(QString field, QObject* parent)
    : QAbstractTableModel(parent), field_(std::move(field)) {}

// A null pointer is allowed and empties the table. The change is announced as a reset, not a new
// layout, because the number of rows may differ.
void CountsTableModel::setGroups(std::shared_ptr<const std::vector<logdb::EntryGroup>> groups) {
    beginResetModel();
    groups_ = std::move(groups);
    order_.resize(groups_ ? groups_->size() : 0);
    // Row i shows group i to begin with. The indexes must be rebuilt for each new vector, since
    // old ones could point past its end.
    std::iota(order_.begin(), order_.end(), 0u);
    // The counting gives them by name already.
    if (sortColumn_ != NameColumn || sortOrder_ != Qt::AscendingOrder)
        sortGroups();
    endResetModel();
}

// Asks headerData for each column, so copied titles match those on screen.
QStringList CountsTableModel::titles() const {
    QStringList out;
    for (int column = 0; column < ColumnCount; ++column)
        out << headerData(column, Qt::Horizontal).toString();
    return out;
}

// The values must stand in the order of the Column enum, as titles does, for the copied columns to
// line up. The row has to be below rowCount; group does not check it.
QVariantList CountsTableModel::rowValues(int row) const {
    const logdb::EntryGroup& g = group(row);
    return {g.name,
            static_cast<qlonglong>(g.entries),
            static_cast<qlonglong>(g.stillOut),
            g.hasLongestOut ? QVariant(roundedDays(g.longestOutDays)) : QVariant(),
            g.hasLatest && !g.latestOtherIsNull ? QVariant(g.latestOther) : QVariant(),
            lastOut(g),
            lastBack(g)};
}

// A valid parent is a cell, and cells have no children in a flat table.
int CountsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int CountsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CountsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const logdb::EntryGroup& g = group(index.row());
    // The counts and the longest time line up on the right; names and dates keep the view's
    // default alignment.
    if (role == Qt::TextAlignmentRole)
        return index.column() == NameColumn || index.column() >= LastOtherColumn
                   ? QVariant()
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const QLocale locale;
    switch (index.column()) {
    case NameColumn:
        return g.name;
    case EntriesColumn:
        return locale.toString(static_cast<qlonglong>(g.entries));
    case StillOutColumn:
        return locale.toString(static_cast<qlonglong>(g.stillOut));
    case LongestOutColumn:
        return g.hasLongestOut ? locale.toString(roundedDays(g.longestOutDays), 'f', 1) : QString();
    case LastOtherColumn:
        return g.latestOther;
    case LastOutColumn:
        return lastOut(g);
    case LastBackColumn:
        return lastBack(g);
    default:
        return QVariant();
    }
}

QVariant CountsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A first click on a count shows the largest first.
    if (role == Qt::InitialSortOrderRole)
        return section == NameColumn || section == LastOtherColumn ? Qt::AscendingOrder
                                                                   : Qt::DescendingOrder;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return field_;
    case EntriesColumn:
        return tr("Entries");
    case StillOutColumn:
        return tr("Still out");
    case LongestOutColumn:
        return tr("Longest out (days)");
    case LastOtherColumn:
        return tr("Last %1").arg(otherField(field_));
    case LastOutColumn:
        return tr("Last out");
    case LastBackColumn:
        return tr("Back");
    default:
        return QVariant();
    }
}

void CountsTableModel::sort(int column, Qt::SortOrder order) {
    // A column outside the table, such as -1, leaves the present order and the remembered sort as
    // they are.
    if (column < 0 || column >= ColumnCount)
        return;
    // Stored before sorting because sortGroups reads both members, and kept so that setGroups can
    // apply them to the next counts.
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortGroups();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CountsTableModel::sortGroups() {
    const QCollator collator = logdb::groupNameCollator();
    // Names in the order the counting gave them (nameBefore), which breaks every tie (equal
    // counts too): one order for the same counts every time.
    const auto byName = [](const logdb::EntryGroup& a, const logdb::EntryGroup& b) {
        return a.nameRank < b.nameRank;
    };
    // The latest entry's other name; groups without one first, ties by the group's name.
    const auto byOther = [&](const logdb::EntryGroup& a, const logdb::EntryGroup& b) {
        const bool aNone = !a.hasLatest || a.latestOtherIsNull;
        const bool bNone = !b.hasLatest || b.latestOtherIsNull;
        if (aNone != bNone)
            return aNone;
        const int c = collator.compare(a.latestOther, b.latestOther);
        if (c != 0)
            return c < 0;
        // The collator can call two different spellings equal. The plain comparison then separates
        // them, so groups with the same other name stay together.
        return a.latestOther != b.latestOther ? a.latestOther < b.latestOther : byName(a, b);
    };
    // Puts counts and dates on one scale of doubles. The infinities keep groups without a value
    // clear of any real one: descending by the last column gives those still out, then the latest
    // returns, then groups with no entry.
    const auto number = [this](const logdb::EntryGroup& g) {
        switch (sortColumn_) {
        case EntriesColumn:
            return static_cast<double>(g.entries);
        case StillOutColumn:
            return static_cast<double>(g.stillOut);
        case LastOutColumn:
            return g.hasLatest && g.latestHasOut ? g.latestOutDays : -HUGE_VAL;
        case LastBackColumn: // still out is the latest of all
            return !g.hasLatest ? -HUGE_VAL : g.latestIsBack ? g.latestInDays : HUGE_VAL;
        default: // none sorts below every time out
            return g.hasLongestOut ? g.longestOutDays : -HUGE_VAL;
        }
    };
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    if (!groups_)
        return;
    const std::vector<logdb::EntryGroup>& groups = *groups_;
    // std::sort does not keep the order of equal elements, so the comparison has to settle ties
    // itself.
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t first, std::uint32_t second) {
        const logdb::EntryGroup& a = groups[first];
        const logdb::EntryGroup& b = groups[second];
        if (sortColumn_ == LastOtherColumn)
            return descending ? byOther(b, a) : byOther(a, b);
        if (sortColumn_ != NameColumn) {
            const double x = number(a), y = number(b);
            if (x != y)
                return descending ? x > y : x < y;
            // Ties run by ascending name in both directions: with A 5, B 9 and C 5 entries,
            // descending gives B, A, C.
            return byName(a, b);
        }
        return descending ? byName(b, a) : byName(a, b);
    });
}
