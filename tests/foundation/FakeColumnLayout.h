// A grid's column layout kept in plain vectors, with the moves of a header view: a moved
// column shifts the ones in between.
#pragma once

#include "data/settings/ColumnStates.h"

#include <QVector>

struct FakeColumnLayout final : ColumnLayout {
    QVector<double> widths;
    QVector<int> order; // column at each position
    QVector<bool> hidden;
    int updatesBegun = 0;
    int updatesEnded = 0;

    explicit FakeColumnLayout(QVector<double> columnWidths = {}) { setWidths(columnWidths); }

    void setWidths(const QVector<double>& columnWidths) {
        widths = columnWidths;
        hidden = QVector<bool>(widths.size(), false);
        resetColumnOrder();
    }

    int columnCount() const override { return static_cast<int>(widths.size()); }
    int shownColumnCount() const override { return static_cast<int>(hidden.count(false)); }
    void setColumnCount(int count) override {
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
    double columnWidth(int column) const override { return widths.at(column); }
    void setColumnWidth(int column, int width) override { widths[column] = width; }
    int columnAtPosition(int position) const override { return order.at(position); }
    void moveColumn(int column, int position) override {
        order.removeAll(column);
        order.insert(position, column);
    }
    void resetColumnOrder() override {
        order.clear();
        for (int i = 0; i < widths.size(); ++i)
            order.append(i);
    }
    bool isColumnHidden(int column) const override { return hidden.at(column); }
    void setColumnHidden(int column, bool hide) override { hidden[column] = hide; }
    void beginUpdate() override { ++updatesBegun; }
    void endUpdate() override { ++updatesEnded; }
};
