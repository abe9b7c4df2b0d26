// The counts window: the shown entries counted per user and per gage, in two sortable tables
// side by side ("Users" and "Gages"), under a line that says what is counted. It counts again
// whenever the result changes, once the result is complete, on a thread of its own, and says
// "Counting…" meanwhile. Ctrl+C copies a table's selected rows with a header line,
// tab-separated; a double click on a row asks the main window to filter by that user or gage.
#pragma once

#include "data/query/EntryCounter.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class CountsTableModel;
class QLabel;
class QTableView;

namespace logdb {
class ResultModel;
}

// Filters the main window's grid to the entries whose `field` ("GageUser" or "SerialNumber")
// is exactly `value` ("" for the entries without one).
using FilterTo = std::function<void(const QString& field, const QString& value)>;

class CountsWindow : public QDialog {
    Q_OBJECT
public:
    // `now` gives the time that ends the time out of an entry still out (the clock by default).
    CountsWindow(logdb::ResultModel* result, FilterTo filterTo, QWidget* parent = nullptr,
                 std::function<QDateTime()> now = {});
    ~CountsWindow() override;

    // Counting, or waiting for the result to be complete.
    bool isCounting() const { return counting_; }
    // The counts shown (null before the first answer).
    const std::shared_ptr<const logdb::EntryCounts>& counts() const { return counts_; }

    // Tab-separated text of the table's selected rows, in the order shown, after a header line.
    QString selectedRowsText(QTableView* table) const;

    QLabel* summaryLabel;
    QTableView* usersTable;
    QTableView* gagesTable;
    CountsTableModel* usersModel;
    CountsTableModel* gagesModel;

signals:
    // New counts are in the tables.
    void countsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* addTable(CountsTableModel* model, const QString& title, const QString& name,
                         QWidget* parent);
    void resultChanged();
    void countWhenComplete();
    void showCounts(quint64 request, const std::shared_ptr<const logdb::EntryCounts>& counts);

    QPointer<logdb::ResultModel> result_;
    FilterTo filterTo_;
    std::function<QDateTime()> now_;
    logdb::EntryCounter counter_;
    QTimer countTimer_;   // coalesces the result's changes into one count
    bool fitted_ = false; // the columns were fitted to the first counts
    bool counting_ = false;
    std::shared_ptr<const logdb::EntryCounts> counts_;
};

// Shows the counts window of `parent` (its child "countsWindow") over `result`, made the first
// time, raised when it is open already. It closes with its parent and is deleted when closed.
CountsWindow* showCountsWindow(QWidget* parent, logdb::ResultModel* result, FilterTo filterTo);
