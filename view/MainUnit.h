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
    // Gives the text to CheckOutQuery and opens it, with the busy cursor showing.
    void run_query(const QString& text);
};

// The main window, set by the start-up before FormCreate runs.
extern TMainForm* MainForm;
