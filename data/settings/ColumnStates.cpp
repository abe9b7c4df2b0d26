#include "data/settings/ColumnStates.h"

#include "data/error/AppError.h"

#include <QStringList>

namespace {

const QChar kSectionSep = QLatin1Char('#');
const QChar kEntrySep = QLatin1Char(',');

[[noreturn]] void failIndex(int index) {
    throw AppError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int toInt(const QString& entry) {
    // Plain decimal digits with an optional sign, as written; no blanks, no other bases.
    bool ok = !entry.isEmpty();
    for (int i = 0; ok && i < entry.size(); ++i) {
        const QChar c = entry[i];
        const bool sign =
            i == 0 && entry.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        ok = sign || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    const int value = ok ? entry.toInt(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(entry));
    return value;
}

// The entries of a section, addressed like a list: a missing one is an index error.
class Entries {
public:
    explicit Entries(const QString& text)
        : items_(text.isEmpty() ? QStringList() : text.split(kEntrySep)) {}
    int size() const { return static_cast<int>(items_.size()); }
    const QString& at(int index) const {
        if (index < 0 || index >= items_.size())
            failIndex(index);
        return items_[index];
    }
    int intAt(int index) const { return toInt(at(index)); }

private:
    QStringList items_;
};

class UpdateBracket {
public:
    explicit UpdateBracket(ColumnLayout& grid) : grid_(grid) { grid_.beginUpdate(); }
    ~UpdateBracket() { grid_.endUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    ColumnLayout& grid_;
};

// Throws the error that applying the text would end with. Called only for a text that cannot
// describe `count` columns (its flags section is missing or shorter), before the grid grows:
// a damaged settings file could otherwise ask for hundreds of millions of columns.
[[noreturn]] void failUndescribedCount(const QStringList& sections, int count) {
    if (sections.size() < 3)
        failIndex(2);
    if (!sections[2].isEmpty()) {
        const Entries order(sections[2]);
        for (int position = 0; position < count; ++position) {
            const int column = order.intAt(position);
            if (column < 0 || column >= count)
                failIndex(column);
        }
    }
    if (sections.size() < 4)
        failIndex(3);
    failIndex(count - 1);
}

} // namespace

QString columnStatesToString(const ColumnLayout& grid) {
    const int count = grid.columnCount();
    QStringList widths, order, shown;
    for (int i = 0; i < count; ++i) {
        widths << QString::number(static_cast<long long>(grid.columnWidth(i)));
        order << QString::number(grid.columnAtPosition(i));
        shown << (grid.isColumnHidden(i) ? QStringLiteral("0") : QStringLiteral("1"));
    }
    return QString::number(count) + kSectionSep + widths.join(kEntrySep) + kSectionSep +
           order.join(kEntrySep) + kSectionSep + shown.join(kEntrySep);
}

void stringToColumnStates(ColumnLayout& grid, const QString& text) {
    if (!text.contains(kSectionSep))
        return;
    const QStringList sectionTexts = text.split(kSectionSep);
    const auto section = [&sectionTexts](int index) -> const QString& {
        if (index >= sectionTexts.size())
            failIndex(index);
        return sectionTexts[index];
    };

    const UpdateBracket update(grid);
    grid.resetColumnOrder();
    for (int column = 0; column < grid.columnCount(); ++column)
        grid.setColumnHidden(column, false);
    const int count = toInt(section(0));
    if (count < 0)
        failIndex(count);
    if (count > grid.columnCount() &&
        (sectionTexts.size() < 4 || count > Entries(sectionTexts[3]).size()))
        failUndescribedCount(sectionTexts, count);
    grid.setColumnCount(count);

    const QString& orderText = section(2);
    if (!orderText.isEmpty()) {
        const Entries order(orderText);
        for (int position = 0; position < count; ++position) {
            const int column = order.intAt(position);
            if (column < 0 || column >= count)
                failIndex(column);
            grid.moveColumn(column, position);
        }
    }

    const Entries shown(section(3));
    for (int column = count - 1; column >= 0; --column) {
        if (shown.intAt(column) == 0)
            grid.setColumnHidden(column, true);
    }

    const Entries widths(section(1));
    int shownIndex = 0;
    for (int position = 0; position < count; ++position) {
        const int column = grid.columnAtPosition(position);
        if (grid.isColumnHidden(column))
            continue;
        grid.setColumnWidth(column, widths.intAt(shownIndex));
        ++shownIndex;
    }
}
