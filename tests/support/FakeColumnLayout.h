// A grid's column layout kept in plain vectors, with the moves of a header view: a moved
// column shifts the ones in between. It holds whoever changes it to the ColumnLayout contract:
// a column or position out of range, a column count below 0 or above `countLimit`, or an
// endUpdate without its beginUpdate throws std::logic_error saying so, which fails a test and
// stops a fuzz target. It counts the updates and records the largest column count asked for.
#pragma once

#include "data/settings/ColumnStates.h"

#include <QVector>

#include <algorithm>
#include <stdexcept>
#include <string>

struct FakeColumnLayout final : ColumnLayout {
    QVector<double> widths;
    QVector<int> order; // column at each position
    QVector<bool> hidden;
    int updatesBegun = 0;
    int updatesEnded = 0;
    int largestCount = 0;
    // The most columns the grid may be given; a real grid would need memory without end.
    long long countLimit = 100000;

    explicit FakeColumnLayout(QVector<double> columnWidths = {}) { setWidths(columnWidths); }

    void setWidths(const QVector<double>& columnWidths) {
        widths = columnWidths;
        hidden = QVector<bool>(widths.size(), false);
        resetColumnOrder();
    }

    int columnCount() const override { return static_cast<int>(widths.size()); }
    int shownColumnCount() const override { return static_cast<int>(hidden.count(false)); }
    void setColumnCount(int count) override {
        largestCount = std::max(largestCount, count);
        if (count < 0 || count > countLimit)
            broken("setColumnCount", count);
        while (widths.size() > count) {
            const int last = static_cast<int>(widths.size()) - 1;
            order.removeAll(last);
            widths.removeLast();
            hidden.removeLast();
        }
        while (widths.size() < count) {
            order.append(static_cast<int>(widths.size()));
            widths.append(64);
            hidden.append(false);
        }
    }
    double columnWidth(int column) const override {
        return widths.at(checked("columnWidth", column));
    }
    void setColumnWidth(int column, int width) override {
        widths[checked("setColumnWidth", column)] = width;
    }
    int columnAtPosition(int position) const override {
        return order.at(checked("columnAtPosition", position));
    }
    void moveColumn(int column, int position) override {
        checked("moveColumn", column);
        checked("moveColumn", position);
        order.removeAll(column);
        order.insert(position, column);
    }
    void resetColumnOrder() override {
        order.clear();
        for (int i = 0; i < widths.size(); ++i)
            order.append(i);
    }
    bool isColumnHidden(int column) const override {
        return hidden.at(checked("isColumnHidden", column));
    }
    void setColumnHidden(int column, bool hide) override {
        hidden[checked("setColumnHidden", column)] = hide;
    }
    void beginUpdate() override { ++updatesBegun; }
    void endUpdate() override {
        if (updatesEnded >= updatesBegun)
            broken("endUpdate without beginUpdate", updatesEnded);
        ++updatesEnded;
    }

private:
    [[noreturn]] static void broken(const char* call, long long value) {
        throw std::logic_error(std::string("column layout misused: ") + call + " (" +
                               std::to_string(value) + ")");
    }
    // A column or position: from 0 to columnCount() - 1.
    int checked(const char* call, int index) const {
        if (index < 0 || index >= columnCount())
            broken(call, index);
        return index;
    }
};
