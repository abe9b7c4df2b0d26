// The main window: the check-out log in a grid, sorted by a header click, filtered by a
// pattern typed into the filter box, cleared and refreshed on request. Every action ends the
// same way: a query text goes to the window's log query, which runs it, and the grid shows
// the result.
#pragma once

#include "view/DockPanel.h"
#include "view/LogGrid.h"
#include "view/QueryBuilder.h"
#include "view/RefreshPacing.h"
#include "view/SearchEdit.h"

#include <QWidget>

class PathLabel;
class LogQuery;
class OptionalDateEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;
class StyleBook;

class MainWindow : public QWidget, public QueryInputs, public LogQueryBuilder {
    Q_OBJECT
public:
    // Auto Refresh waits until the log file has not changed for the quiet spell; while it is
    // written without a pause, no longer than the longest wait.
    static constexpr int kAutoRefreshQuietMs = 1000;
    static constexpr int kAutoRefreshLongestWaitMs = 3000;
    // The filter applies itself once typing (or a date box) has paused this long.
    static constexpr int kLiveFilterPauseMs = 80;
    // How many selected entries a Refresh selects again (all of them stay so after Ctrl+A).
    static constexpr int kKeptSelection = 10000;

    // Builds the window over `query`, which runs every query text of the window (and names
    // the log file through its connection); the grid shows its result. The query outlives the
    // window. The start-up gives the data module's logQuery and then runs initialize().
    explicit MainWindow(LogQuery& query, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The parts of the window; each has its member's name as its objectName.
    DockPanel* titleBanner; // the title line across the top
    DockPanel* titleArea;
    QLabel* titleLabel;
    DockPanel* workArea; // the tool row over the grid
    DockPanel* toolRow;
    DockPanel* filterArea;
    SearchEdit* filterEdit;
    QComboBox* filterFieldBox;
    DockPanel* refreshArea;
    QLabel* logLabel;
    QPushButton* refreshButton;
    // Under the tool row: what narrows the log beyond the filter text, and "go to date".
    DockPanel* filterRow;
    QCheckBox* wholeValueBox;       // the filter text is the whole value
    QCheckBox* stillOutBox;         // only the entries not checked in yet
    OptionalDateEdit* fromDateEdit; // checked out on or after this day
    OptionalDateEdit* toDateEdit;   // checked out on or before this day
    QDateEdit* goToDateEdit;
    QPushButton* goToDateButton; // selects the first entry checked out on that day
    LogGrid* grid;
    QTimer* sortTimer;
    QTimer* liveFilterTimer;
    StyleBook* styleBook;
    // Under the grid: how many entries are shown, of how many, and how long the query took;
    // while the log loads, how far it has come.
    QLabel* statusLabel;
    // Beside it: the path of the log that is open.
    PathLabel* logPathLabel;
    // Auto Refresh: the log file is watched, and once writes to it have stopped for
    // autoRefreshTimer's interval the shown query runs again, when the setting is on.
    QFileSystemWatcher* logWatcher;
    QTimer* autoRefreshTimer;

    // What the window's events do. None catches errors: an error leaves the handler and is
    // shown in the error dialog by whoever delivered the event.
    // Run once by the start-up: the window menu, the stored column layout, the first sort
    // directions, the log file watch.
    void initialize();
    // Stores the column layout in the settings file (when the window closes).
    void saveColumnLayout();
    // Refresh (button, F5): the whole log again, unsorted by the grid, keeping the place.
    void refresh();
    // Enter in the filter box applies the filter.
    void filterKeyReleased(int key);
    // The filter command: Enter in the filter box and its find button.
    void applyFilter();
    // The filter box's clear button: the whole log in the current order.
    void clearFilter();
    // Typing in the filter box: the filter applies itself after a pause.
    void filterTextChanged();
    // A change of the filter's other inputs (column, whole value, still out, dates): the log is
    // queried again with them, when that changes what is asked for.
    void filterInputsChanged();
    // The pause after typing ended: the filter as the inputs now give it.
    void applyLiveFilter();
    // Shows the entries whose `field` is `value` exactly (a double click in the counts).
    void filterTo(const QString& field, const QString& value);
    // Selects the first entry in the current order checked out on goToDateEdit's day.
    void goToDate();
    // A header click: the query waits for sortTimer, so that the grid has recorded its sort
    // column by then.
    void sortColumnClicked(int column, bool& allow);
    // The colours of a data cell in the given state.
    void cellColors(int column, int row, CellColors& colors, CellState state);
    // The empty check-in cell of an entry still out says how long it has been out, and an
    // alert once that is longer than the overdue limit ("OverdueDays").
    void nullMark(int column, int row, QString& text, bool& alert) const;
    // The time now, for the time out of entries still out and their Days out (tests set a
    // fixed clock).
    std::function<QDateTime()> clock;
    // The clock's time as the log's times are kept: a wall clock, without a time zone.
    QDateTime now() const;
    // Reads the overdue limit again and repaints the times out (every minute, and when the
    // window becomes active again, as after the settings window).
    void updateTimesOut();
    // The query of a header click, with the clicked column's direction toggled.
    void runSortQuery();

    // Runs the shown query again when the log file changed and "AutoRefresh" is on, keeping
    // the selected entry and the place in the list as Refresh does.
    void autoRefresh();
    // The status line's text for the current state of the log query.
    QString statusText() const;

    // QueryInputs: what the query builder reads from the window.
    int gridSortColumn() const override;
    QString filterText() const override;
    QString filterField() const override;
    bool wholeValue() const override;
    bool stillOutOnly() const override;
    QDate checkedOutFrom() const override;
    QDate checkedOutTo() const override;

protected:
    bool event(QEvent* event) override;
    // Stores the column layout. When that fails, the user is shown why and asked whether to
    // close without saving it; No keeps the window open.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDesign();
    void setKeyboardOrder();
    void connectEvents();
    // Applies the stored column layout. One the grid cannot apply is ignored: the grid keeps
    // the layout it had and the user is told which setting was ignored and why.
    void restoreColumnLayout();
    // The stored layout: "ColumnStates" for the log's fields, then Days out's own state (also
    // when the first cannot be applied, whose AppError follows).
    void applyStoredColumnLayout();
    // How a new result takes the old one's place: a new list shown from its first entry as
    // its rows come, or (Refresh) the whole result in one step where the old one was.
    enum class ResultSwap { FromTheTop, InPlace };
    // What a query text asks for beyond the whole log, as the status line tells it.
    struct AppliedFilter {
        QStringList conditions; // of the where part
        QString words;          // the conditions in words
        bool dateTextUnusable = false;
        bool stillOut = false;
    };
    // The filter the inputs give now.
    AppliedFilter currentFilter() const;
    // Gives the text to logQuery and opens it; the rows arrive in the background after
    // a short wait. `filter` is what the text asks for beyond the whole log.
    void runQuery(const QString& text, const AppliedFilter& filter,
                  ResultSwap swap = ResultSwap::FromTheTop);
    void buildFilterRow();
    void connectQuery();
    void updateStatus();
    // Remembers the selected entry's Log ID and the first entry in view, for the next result.
    void keepPlace();
    // Selects the remembered entry again and puts the first entry in view back in its place
    // (or keeps the place in the list when that entry is gone; at the top, stays there).
    void restorePlace();
    void watchLog();
    void logFileChanged();

    LogQuery& query_;
    AppliedFilter appliedFilter_;
    int gagesOut_ = -1; // different serial numbers among the entries still out, -1: not counted
    QString goToNote_;  // what the last "go to date" found, until the next query
    struct Place {
        bool pending = false;
        int top = 0; // the first row in view
        bool hasTopId = false;
        qint64 topId = 0; // that row's Log ID
        bool hasSelectedId = false;
        qint64 selectedId = 0; // the first selected entry's
        // The other selected entries' Log IDs (up to kKeptSelection), or every entry selected.
        std::vector<qint64> moreSelectedIds;
        bool allSelected = false;
    } place_;
    QTimer* loadingTicker_;
    QTimer* timesOutTicker_;
    int overdueDays_ = 30;
    qint64 loadingSinceMs_ = 0;
    QString watchedPath_;
    qint64 lastStampSize_ = -1;
    qint64 lastStampMs_ = -1;
    RefreshPacing refreshPacing_{kAutoRefreshQuietMs, kAutoRefreshLongestWaitMs};
};

// The main window, set by the start-up before initialize runs.
extern MainWindow* mainWindow;
