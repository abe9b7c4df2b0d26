/*
 * Turns the grid's columns and its result model into a table of titles, a count and a walk that
 * reads one row at a time. The columns are fixed when the table is made, while the values are read
 * from the model only during the walk. The walk holds the model weakly and watches it, because the
 * visitor may let events run that replace the result between two rows. A visitor that returns
 * false ends the walk early without an error.
 */
#include "view/ShownEntries.h"

#include "data/error/AppError.h"
#include "data/query/ResultModel.h"
#include "view/LogGrid.h"

#include <QPointer>

const QString kShownEntriesChanged =
    QStringLiteral("The shown entries changed (the log was refreshed or re-sorted) before all of "
                   "them were read.");

namespace {

// The grid's shown columns in the order it shows them: their titles and where each one's
// values are in the result (-1: a column the result lacks, always empty).
struct ShownColumns {
    // The three lists run in parallel: the same index means the same shown column in each.
    QStringList titles;
    QVector<int> fields;
    QVector<int> widths;
};

ShownColumns shownColumns(const LogGrid& grid) {
    ShownColumns shown;
    for (int position = 0; position < grid.columnCount(); ++position) {
        const int column = grid.columnAtPosition(position);
        // Positions without a column and hidden columns are skipped in all three lists at once,
        // which keeps them aligned.
        if (column < 0 || grid.isColumnHidden(column))
            continue;
        shown.titles << grid.cells(column, 0);
        shown.fields << grid.link()->sourceColumn(column);
        shown.widths << qRound(grid.columnWidth(column)); // the last one's own width
    }
    return shown;
}

// Gives one value per field, a null one for a missing column, so that each row stays as long as
// the titles. EditRole fetches the typed value instead of the display text.
QVariantList entryValues(const QAbstractItemModel& result, const QVector<int>& fields, int row) {
    QVariantList values;
    values.reserve(fields.size());
    for (const int field : fields)
        values << (field < 0 ? QVariant() : result.index(row, field).data(Qt::EditRole));
    return values;
}

// Notes when the result is replaced or loses rows while a walk reads it.
class ResultWatch {
public:
    explicit ResultWatch(QAbstractItemModel* result) {
        const auto changed = [this] {
            changed_ = true;
        };
        // Inserted rows are deliberately not among the signals: rows that arrive late do not upset
        // a walk in progress.
        connections_ << QObject::connect(result, &QAbstractItemModel::modelAboutToBeReset, changed)
                     << QObject::connect(result, &QAbstractItemModel::layoutAboutToBeChanged,
                                         changed)
                     << QObject::connect(result, &QAbstractItemModel::rowsAboutToBeRemoved, changed)
                     << QObject::connect(result, &QObject::destroyed, changed);
    }
    // The connected lambda holds this, so the connections must not outlive the watch; for the same
    // reason it cannot be copied.
    ~ResultWatch() {
        for (const auto& connection : connections_)
            QObject::disconnect(connection);
    }
    ResultWatch(const ResultWatch&) = delete;
    ResultWatch& operator=(const ResultWatch&) = delete;

    void check() const {
        if (changed_)
            throw AppError(kShownEntriesChanged);
    }

private:
    bool changed_ = false;
    QVector<QMetaObject::Connection> connections_;
};

} // namespace

celltext::EntryTable shownEntries(const LogGrid& grid) {
    const ShownColumns columns = shownColumns(grid);
    celltext::EntryTable table;
    table.titles = columns.titles;
    QPointer<QAbstractItemModel> source = grid.link()->source();
    if (!source) {
        table.count = 0;
        return table;
    }
    // The count is known once the whole result has arrived.
    auto* rows = qobject_cast<logdb::ResultModel*>(source.data());
    const bool complete = !rows || rows->isComplete();
    // -1 means not known yet: more rows may still arrive. A model that is not a ResultModel counts
    // as complete.
    table.count = complete ? source->rowCount() : -1;
    table.walk = [source, fields = columns.fields](const celltext::EntryVisitor& visit) {
        if (!source)
            return;
        const ResultWatch watch(source);
        // rowCount is asked again for each row, so rows that arrive during the walk are read too.
        for (int row = 0; row < source->rowCount(); ++row) {
            if (!visit(entryValues(*source, fields, row)))
                return;
            // The check comes before the loop touches the model again; if the visit destroyed it,
            // this throws instead of reading through a null pointer.
            watch.check();
        }
    };
    return table;
}

QVector<int> shownColumnWidths(const LogGrid& grid) {
    return shownColumns(grid).widths;
}

celltext::EntryTable selectedEntries(const LogGrid& grid) {
    const ShownColumns columns = shownColumns(grid);
    celltext::EntryTable table;
    table.titles = columns.titles;
    table.count = 0;
    QPointer<QAbstractItemModel> source = grid.link()->source();
    if (!source)
        return table;
    const QVector<LogGrid::RowSpan> spans = grid.selectedRowSpans();
    // Both ends of a span belong to it: rows 2 to 4 count as 4 - 2 + 1 = 3.
    for (const LogGrid::RowSpan& span : spans)
        table.count += span.last - span.first + 1;
    if (table.count == 0)
        return table;
    // The spans are copied into the walk, so a later change of selection does not alter what it
    // reads. With no source or no selected row, the walk stays unset and the count is 0.
    table.walk = [source, spans, fields = columns.fields](const celltext::EntryVisitor& visit) {
        if (!source)
            return;
        const ResultWatch watch(source);
        for (const LogGrid::RowSpan& span : spans) {
            for (int row = span.first; row <= span.last; ++row) {
                if (!visit(entryValues(*source, fields, row)))
                    return;
                watch.check();
            }
        }
    };
    return table;
}
