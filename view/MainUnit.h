// The main window: the check-out log in a grid, sorted by a header click, filtered by a
// pattern typed into the filter box, cleared and refreshed on request. Every action ends the
// same way: a query text goes to the data module's CheckOutQuery, which runs it, and the grid
// shows the result.
#pragma once

#include "view/LogGrid.h"
#include "view/QueryBuilder.h"
#include "view/SearchEdit.h"
#include "view/TLayout.h"

#include <QWidget>

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;
class TStyleBook;

class TMainForm : public QWidget, public QueryInputs, public LogQueryBuilder {
    Q_OBJECT
public:
    // Builds the window from its design and links the grid to DataModule1's CheckOutQuery
    // when the data module exists. The creation handler is FormCreate, run by the start-up.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The design's components; member name = objectName.
    TLayout* Layout1;
    TLayout* Layout3;
    QLabel* Label1;
    TLayout* Layout4;
    TLayout* Layout6;
    TLayout* Layout2;
    SearchEdit* TMSFMXSearchEdit1;
    QComboBox* ComboBox1;
    TLayout* Layout7;
    QLabel* Label3;
    QPushButton* RefreshButton;
    LogGrid* TMSFMXGrid1;
    QTimer* SortTimer;
    TStyleBook* StyleBook1;
    // Under the grid: how many entries are shown, of how many, and how long the query took;
    // while the log loads, how far it has come.
    QLabel* StatusLabel;
    // Auto Refresh: the log file is watched, and once writes to it have stopped for
    // AutoRefreshTimer's interval the shown query runs again, when the setting is on.
    QFileSystemWatcher* LogWatcher;
    QTimer* AutoRefreshTimer;

    // Event handlers. None catches errors: an error leaves the handler and is shown in the
    // error dialog by whoever delivered the event.
    void FormCreate();
    void FormClose();
    void RefreshButtonClick();
    void TMSFMXSearchEdit1KeyUp(int Key);
    void TMSFMXSearchEdit1ClickFind();
    void TMSFMXSearchEdit1ClickClear();
    void TMSFMXSearchEdit1Change();
    void TMSFMXGrid1CanSortColumn(int ACol, bool& Allow);
    void TMSFMXGrid1GetCellLayout(int ACol, int ARow, TCellLayout& ALayout, TCellState AState);
    void SortTimerTimer();

    // The filter command: Enter in the filter box and its find button.
    void do_find_filter();

    // Runs the shown query again when the log file changed and "AutoRefresh" is on, keeping
    // the selected entry and the place in the list as Refresh does.
    void auto_refresh();
    // The status line's text for the current state of the log query.
    QString status_text() const;

    // QueryInputs: what the query builder reads from the window.
    int gridSortColumn() const override;
    QString filterText() const override;
    QString filterField() const override;

protected:
    // Stores the column layout. When that fails, the user is shown why and asked whether to
    // close without saving it; No keeps the window open.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDesign();
    void connectEvents();
    // Applies the stored column layout. One the grid cannot apply is ignored: the grid keeps
    // the layout it had and the user is told which setting was ignored and why.
    void restore_column_layout();
    // Gives the text to CheckOutQuery and opens it; the rows arrive in the background after
    // a short wait. `filter` is the filter text the query applies (empty: none).
    void run_query(const QString& text, const QString& filter);
    void connectQuery();
    void update_status();
    // Remembers the selected entry's Log ID and the place in the list, for the next result.
    void keep_place();
    // Selects the remembered entry again and shows it where it was, or keeps the place in
    // the list when it is gone.
    void restore_place();
    void watch_log();
    void log_file_changed();

    QString appliedFilter_;
    struct Place {
        bool pending = false;
        bool hasId = false;
        qint64 id = 0;
        int top = 0;    // the first row in view
        int offset = 0; // the selected row's distance from it
    } place_;
    QTimer* loadingTicker_;
    qint64 loadingSinceMs_ = 0;
    QString watchedPath_;
    qint64 lastStampSize_ = -1;
    qint64 lastStampMs_ = -1;
};

// The main window, set by the start-up before FormCreate runs.
extern TMainForm* MainForm;
