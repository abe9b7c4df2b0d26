#include "view/MainWindow.h"

#include "data/BusyCursor.h"
#include "data/DataModule.h"
#include "data/SettingsFile.h"
#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/LoadProgress.h"
#include "data/query/ResultModel.h"
#include "data/settings/ColumnsApart.h"
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "view/CountsWindow.h"
#include "view/DateSpanText.h"
#include "view/GridCopyExport.h"
#include "view/OptionalDateEdit.h"
#include "view/PathLabel.h"
#include "view/ShownEntries.h"
#include "view/StillOutMark.h"
#include "view/SystemMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <unordered_set>

MainWindow* mainWindow = nullptr;

namespace {

const QString kCaption = QStringLiteral("Korvel Viewer");
const QString kLogIdHeader = QStringLiteral("Log ID");
const QString kDaysOutHeader = QStringLiteral("Days out");
// The window's commands the system menu offers.
const QString kSystemMenuTokens = QStringLiteral("about,settings,copyall,export,pdf,print,counts");
constexpr int kLogIdColumn = 5;
// Widths before a stored layout exists: wide enough for a date with its time.
constexpr int kInitialWidths[] = {120, 130, 170, 170, 80, 80, 80};

// Cell colours of the log grid, 32-bit ARGB.
constexpr QRgb kCellFill = 0xFF000000;
constexpr QRgb kCellText = 0xFFFFFFFF;
constexpr QRgb kCellLine = 0xFF808080;
constexpr QRgb kSelectedFill = 0xFFFFDEAD;
constexpr QRgb kSelectedText = 0xFF000000;

// The row of filters under the tool row.
constexpr int kFilterRowHeight = 34;

// What a screen reader calls the status line while it shows nothing.
const QString kStatusName = QStringLiteral("Status");

// What the status line counts the whole log with, when a filter leaves out some entries.
const QString kCountLogQuery = QStringLiteral("select count(*) from gagecheckout");

// Numbers as the user's locale writes them, with thousands separators; the C locale (no
// locale set) writes them the English way.
QLocale statusLocale() {
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

template <class T> T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

MainWindow::MainWindow(LogQuery& query, QWidget* parent)
    : QWidget(parent), LogQueryBuilder(static_cast<const QueryInputs&>(*this)), query_(query) {
    setObjectName(QStringLiteral("MainWindow"));
    buildDesign();
    connectEvents();
    // Copy and export of the shown entries: Ctrl+C, the grid's context menu, the window menu.
    // The counts per user and per gage (the window menu's "Counts…"); a double click on one
    // filters the log to it.
    auto* countsAction = new QAction(QStringLiteral("Counts\u2026"), this);
    countsAction->setObjectName(QStringLiteral("countsAction"));
    connect(countsAction, &QAction::triggered, this, [this] {
        guarded([this] {
            showCountsWindow(this, query_.resultModel(),
                             [this](const QString& field, const QString& value) {
                                 guarded([&] { filterTo(field, value); });
                             });
        });
    });
    addAction(countsAction);
    auto* copyExport = new GridCopyExport(
        grid, query_, [this] { return shownEntries(*grid); },
        [this] { return selectedEntries(*grid); });
    // A PDF's pages say what the filter asks for, as the status line does.
    copyExport->setReportHeading([this] { return appliedFilter_.words; });
    // The grid shows the query's result, a column for each field of the log.
    grid->setLinkSource(query_.model(), [] {
        QStringList members;
        for (const QString& field : logColumnFields())
            members << field;
        return members;
    }());
    for (int column = 0; column < int(std::size(kInitialWidths)); ++column)
        grid->setColumnWidth(column, kInitialWidths[column]);
    // Days out is there for whoever shows it (the header's menu): until then the grid, its
    // copies and exports have the log's fields alone.
    grid->setColumnHidden(kDaysOutGridColumn, true);
    // Days out of an entry still out is counted up to the same now as its mark.
    query_.resultModel()->setClock([this] { return logdb::linearFromDateTime(now()); });
    connectQuery();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildDesign() {
    setWindowTitle(kCaption);
    resize(640, 480);
    styleBook = named(new StyleBook(this), "styleBook");

    // Title banner.
    titleBanner = named(new DockPanel(this), "titleBanner");
    titleBanner->setFixedHeight(63);
    titleArea = named(new DockPanel, "titleArea");
    titleBanner->place(titleArea, DockPanel::Align::Client);
    titleLabel = named(new QLabel(kCaption), "titleLabel");
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(24);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleArea->place(titleLabel, DockPanel::Align::Center, QRect(0, 0, 233, 55));

    // Working area: the tool row and the grid.
    workArea = named(new DockPanel(this), "workArea");
    toolRow = named(new DockPanel, "toolRow");
    workArea->place(toolRow, DockPanel::Align::Top, QRect(0, 0, 640, 33));
    filterArea = named(new DockPanel, "filterArea");
    toolRow->place(filterArea, DockPanel::Align::Left, QRect(0, 0, 273, 33));
    filterEdit = named(new SearchEdit, "filterEdit");
    filterEdit->setPlaceholderText(QStringLiteral("Filter"));
    filterEdit->setToolTip(
        QStringLiteral("Filter by part of a value of the column chosen beside: the list follows "
                       "as you type, or press Enter.\n"
                       "* or % stands for any run of characters, _ for any one character,\n"
                       "[abc] or [a-z] for one character of a list, [!a-z] for one not in it.\n"
                       "Dates: a year (2025), a month (2025-03) or a day (2025-03-14)."));
    filterEdit->setAccessibleName(QStringLiteral("Filter"));
    // A screen reader reads the tooltip's text as one line.
    filterEdit->setAccessibleDescription(
        filterEdit->toolTip().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    filterArea->place(filterEdit, DockPanel::Align::None, QRect(16, 3, 121, 30));
    filterFieldBox = named(new QComboBox, "filterFieldBox");
    for (const QString& field : filterFieldItems())
        filterFieldBox->addItem(filterFieldCaption(field), field);
    filterFieldBox->setView(new QListView(filterFieldBox));
    filterFieldBox->view()->setStyleSheet(QStringLiteral("QListView::item { height: 25px; }"));
    filterFieldBox->setAccessibleName(QStringLiteral("Filter column"));
    filterFieldBox->setAccessibleDescription(QStringLiteral("The column the filter searches"));
    filterArea->place(filterFieldBox, DockPanel::Align::None, QRect(145, 2, 124, 30));
    refreshArea = named(new DockPanel, "refreshArea");
    toolRow->place(refreshArea, DockPanel::Align::Left, QRect(0, 0, 357, 33));
    logLabel = named(new QLabel(QStringLiteral("Check In and Out log")), "logLabel");
    logLabel->setWordWrap(false);
    refreshArea->place(logLabel, DockPanel::Align::None,
                       QRect(QPoint(14, 5), logLabel->sizeHint().expandedTo(QSize(150, 22))));
    refreshButton = named(new QPushButton(QStringLiteral("Refresh")), "refreshButton");
    refreshButton->setAccessibleDescription(QStringLiteral("Reads the log again (F5)"));
    refreshArea->place(refreshButton, DockPanel::Align::None, QRect(190, 3, 80, 26));
    grid = named(new LogGrid, "grid");
    // Named as the label over it reads; the header cells name the columns.
    grid->setAccessibleName(logLabel->text());
    grid->setAccessibleDescription(
        QStringLiteral("Gage check-outs, newest first. A click on a column header sorts by it; "
                       "Ctrl+C copies the selected entry."));
    grid->link()->setObjectName(QStringLiteral("gridLink"));
    buildFilterRow();
    // 12, 44 under the tool row, lower by the filter row; 617 x 361 in a 640 x 417 area,
    // anchored to all four sides.
    constexpr int gridTop = 44 + kFilterRowHeight;
    workArea->anchor(grid, QMargins(12, gridTop, 640 - 12 - 617, 417 - 44 - 361));

    // The status line, under the working area so that the grid keeps its place.
    statusLabel = named(new QLabel, "statusLabel");
    statusLabel->setFixedHeight(24);
    statusLabel->setContentsMargins(14, 0, 12, 4);
    statusLabel->setTextFormat(Qt::PlainText);
    // Its text never makes the window wider.
    statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusLabel->setAccessibleName(kStatusName);
    statusLabel->setAccessibleDescription(
        QStringLiteral("How many entries are shown, of how many, and how long the query took"));

    logPathLabel = named(new PathLabel, "logPathLabel");
    logPathLabel->setContentsMargins(8, 0, 14, 4);
    logPathLabel->setAccessibleName(QStringLiteral("Open log"));
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(0);
    statusRow->addWidget(statusLabel, 3);
    statusRow->addWidget(logPathLabel, 2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBanner);
    column->addWidget(workArea, 1);
    column->addLayout(statusRow);

    sortTimer = named(new QTimer(this), "sortTimer");
    sortTimer->setSingleShot(true);
    sortTimer->setInterval(1);
    liveFilterTimer = named(new QTimer(this), "liveFilterTimer");
    liveFilterTimer->setSingleShot(true);
    liveFilterTimer->setInterval(kLiveFilterPauseMs);

    logWatcher = named(new QFileSystemWatcher(this), "logWatcher");
    autoRefreshTimer = named(new QTimer(this), "autoRefreshTimer");
    autoRefreshTimer->setSingleShot(true);
    autoRefreshTimer->setInterval(kAutoRefreshQuietMs);
    loadingTicker_ = new QTimer(this);
    loadingTicker_->setInterval(250);
    timesOutTicker_ = new QTimer(this);
    timesOutTicker_->setInterval(60 * 1000);

    setKeyboardOrder();
    styleBook->applyTo(this);
}

void MainWindow::buildFilterRow() {
    filterRow = named(new DockPanel, "filterRow");
    workArea->place(filterRow, DockPanel::Align::Top, QRect(0, 0, 640, kFilterRowHeight));
    wholeValueBox = named(new QCheckBox(QStringLiteral("Whole value")), "wholeValueBox");
    wholeValueBox->setAccessibleDescription(
        QStringLiteral("The filter matches the whole value of the column, not a part of it"));
    stillOutBox = named(new QCheckBox(QStringLiteral("Still out")), "stillOutBox");
    stillOutBox->setAccessibleDescription(
        QStringLiteral("Only the entries whose gage is not checked in yet"));
    fromDateEdit = named(new OptionalDateEdit(QStringLiteral("Out from")), "fromDateEdit");
    fromDateEdit->setAccessibleName(QStringLiteral("Checked out from"));
    fromDateEdit->setAccessibleDescription(
        QStringLiteral("The first day of check-out shown; Delete empties it"));
    toDateEdit = named(new OptionalDateEdit(QStringLiteral("Out to")), "toDateEdit");
    toDateEdit->setAccessibleName(QStringLiteral("Checked out to"));
    toDateEdit->setAccessibleDescription(
        QStringLiteral("The last day of check-out shown; Delete empties it"));
    goToDateEdit = named(new QDateEdit(QDate::currentDate()), "goToDateEdit");
    goToDateEdit->setCalendarPopup(true);
    goToDateEdit->setAccessibleName(QStringLiteral("Day to go to"));
    goToDateEdit->setAccessibleDescription(
        QStringLiteral("Go to date selects the first entry checked out on this day"));
    goToDateButton = named(new QPushButton(QStringLiteral("Go to date")), "goToDateButton");
    goToDateButton->setAccessibleDescription(
        QStringLiteral("Selects the first entry, in the order shown, checked out on the day "
                       "beside"));
    for (QDateEdit* edit :
         {static_cast<QDateEdit*>(fromDateEdit), static_cast<QDateEdit*>(toDateEdit), goToDateEdit})
        edit->setDisplayFormat(logdb::dateFormat(QLocale()));

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 2, 10, 4);
    layout->setSpacing(8);
    layout->addWidget(wholeValueBox);
    layout->addWidget(stillOutBox);
    layout->addSpacing(6);
    layout->addWidget(fromDateEdit);
    layout->addWidget(toDateEdit);
    layout->addStretch(1);
    layout->addWidget(goToDateEdit);
    layout->addWidget(goToDateButton);
    filterRow->place(row, DockPanel::Align::Client);
}

void MainWindow::connectEvents() {
    // Every handler runs guarded: an error is shown and the event loop goes on.
    connect(refreshButton, &QPushButton::clicked, this, [this] { guarded([this] { refresh(); }); });
    connect(filterEdit, &SearchEdit::keyReleased, this,
            [this](int key) { guarded([this, key] { filterKeyReleased(key); }); });
    connect(filterEdit, &SearchEdit::findClicked, this,
            [this] { guarded([this] { applyFilter(); }); });
    connect(filterEdit, &SearchEdit::clearClicked, this,
            [this] { guarded([this] { clearFilter(); }); });
    connect(filterEdit, &QLineEdit::textChanged, this,
            [this] { guarded([this] { filterTextChanged(); }); });
    connect(sortTimer, &QTimer::timeout, this, [this] { guarded([this] { runSortQuery(); }); });
    connect(liveFilterTimer, &QTimer::timeout, this,
            [this] { guarded([this] { applyLiveFilter(); }); });
    const auto inputsChanged = [this] {
        guarded([this] { filterInputsChanged(); });
    };
    connect(filterFieldBox, qOverload<int>(&QComboBox::currentIndexChanged), this, inputsChanged);
    connect(wholeValueBox, &QCheckBox::toggled, this, inputsChanged);
    connect(stillOutBox, &QCheckBox::toggled, this, inputsChanged);
    // A date box changes with each key typed into it: the pause tells when it is done.
    for (OptionalDateEdit* edit : {fromDateEdit, toDateEdit})
        connect(edit, &OptionalDateEdit::optionalDateChanged, liveFilterTimer,
                qOverload<>(&QTimer::start));
    connect(goToDateButton, &QPushButton::clicked, this,
            [this] { guarded([this] { goToDate(); }); });
    grid->onCanSortColumn = [this](int column, bool& allow) {
        guarded([&] { sortColumnClicked(column, allow); });
    };
    grid->onCellColors = [this](int col, int row, CellColors& colors, CellState state) {
        cellColors(col, row, colors, state);
    };
    grid->onNullMark = [this](int col, int row, QString& text, bool& alert) {
        nullMark(col, row, text, alert);
    };
    connect(timesOutTicker_, &QTimer::timeout, this, [this] { updateTimesOut(); });

    // Keys: Ctrl+F to the filter box, F5 refreshes; Escape in the filter box clears it.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        filterEdit->setFocus(Qt::ShortcutFocusReason);
        filterEdit->selectAll();
    });
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, this, [this] { guarded([this] { refresh(); }); });

    connect(logWatcher, &QFileSystemWatcher::fileChanged, this, [this] { logFileChanged(); });
    connect(logWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { logFileChanged(); });
    connect(autoRefreshTimer, &QTimer::timeout, this,
            [this] { guarded([this] { autoRefresh(); }); });
    connect(loadingTicker_, &QTimer::timeout, this, [this] { updateStatus(); });
}

void MainWindow::connectQuery() {
    LogQuery* query = &query_;
    connect(query, &LogQuery::loadingChanged, this, [this](bool loading) {
        if (loading) {
            loadingSinceMs_ = QDateTime::currentMSecsSinceEpoch();
            loadingTicker_->start();
        } else {
            loadingTicker_->stop();
        }
        updateStatus();
    });
    connect(query, &LogQuery::resultReady, this, [this] {
        restorePlace();
        const logdb::ResultModel* result = query_.resultModel();
        if (appliedFilter_.stillOut)
            gagesOut_ =
                result->distinctTextCount(result->columnNamed(QStringLiteral("SerialNumber")));
        updateStatus();
    });
    connect(query, &LogQuery::openFailed, this, [this](const QString& message) {
        place_.pending = false;
        updateStatus();
        showErrorDialog(message);
    });
    connect(query->resultModel(), &QAbstractItemModel::rowsInserted, this,
            [this] { updateStatus(); });
    connect(query, &LogQuery::readNoteChanged, this, [this] { updateStatus(); });
    // The entry selected among the newest ones, and the first in view, stay so in the whole log.
    connect(query, &LogQuery::newestReplacing, this, [this] { keepPlace(); });
    connect(query, &LogQuery::newestReplaced, this, [this] { restorePlace(); });
    if (query->isLoading()) { // the log began loading before the window was made
        loadingSinceMs_ = QDateTime::currentMSecsSinceEpoch();
        loadingTicker_->start();
    }
    updateStatus();
}

void MainWindow::initialize() {
    installSystemMenu(this, kSystemMenuTokens);
    attachWindowMenu(titleBanner);
    setKeyboardOrder(); // with the window menu's button, where the window draws one
    restoreColumnLayout();
    grid->clearRowSelection();
    grid->setCells(kLogIdColumn, 0, kLogIdHeader);
    grid->setCells(kDaysOutGridColumn, 0, kDaysOutHeader);
    titleLabel->setText(kCaption);
    setWindowTitle(kCaption);
    resetSortDirections();
    filterFieldBox->setCurrentIndex(0);
    watchLog();
    updateStatus();
    updateTimesOut();
    timesOutTicker_->start();
}

void MainWindow::setKeyboardOrder() {
    // Tab order: the window menu's button, Refresh, the filter box, the drop-down, the filter
    // row, the grid.
    QList<QWidget*> order{refreshButton, filterEdit, filterFieldBox, wholeValueBox,  stillOutBox,
                          fromDateEdit,  toDateEdit, goToDateEdit,   goToDateButton, grid};
    if (auto* menuButton = titleBanner->findChild<QWidget*>(QStringLiteral("WindowMenuButton")))
        order.prepend(menuButton);
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::saveColumnLayout() {
    // The log's fields keep the layout text they always had; Days out has its own.
    LayoutWithoutLast fields(*grid);
    storeColumnStates(fields);
    storeDaysOutColumnState(*grid);
}

void MainWindow::applyStoredColumnLayout() {
    LayoutWithoutLast fields(*grid);
    try {
        applyStoredColumnStates(fields);
    } catch (const AppError&) {
        applyStoredDaysOutColumnState(*grid);
        throw;
    }
    applyStoredDaysOutColumnState(*grid);
}

void MainWindow::restoreColumnLayout() {
    // "Reset columns" brings back the layout the grid has before a stored one.
    grid->setDefaultColumnStates(grid->columnStatesText());
    QString problem;
    try {
        applyStoredColumnLayout();
        return;
    } catch (const AppError& error) {
        problem = error.message();
    }
    // Nothing of the text was applied. The next close stores this layout over it.
    showMessageDialog(QStringLiteral("Stored column layout ignored"),
                      QStringLiteral("ColumnStates in %1: %2.\nThe default layout is used.")
                          .arg(columnStatesFilePath(), problem),
                      WarningOk);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QString problem;
    try {
        saveColumnLayout();
        event->accept();
        return;
    } catch (...) {
        problem = currentExceptionMessage();
    }
    // The layout could not be stored. Whether to close anyway is the user's choice: a
    // settings file that cannot be written must never keep anyone in the program.
    event->ignore();
    guarded([&] {
        if (showMessageDialog(QStringLiteral("Close without saving the column layout?"), problem,
                              QuestionYesNo) == kResultYes)
            event->accept();
    });
}

void MainWindow::refresh() {
    grid->clearSortColumn();
    keepPlace();
    // The whole log: the filters beside the box show none applied.
    liveFilterTimer->stop();
    {
        const QSignalBlocker quietStillOut(stillOutBox);
        const QSignalBlocker quietFrom(fromDateEdit);
        const QSignalBlocker quietTo(toDateEdit);
        stillOutBox->setChecked(false);
        fromDateEdit->clearDate();
        toDateEdit->clearDate();
    }
    runQuery(kInitialLogQuery, AppliedFilter(), ResultSwap::InPlace);
    // A stored layout that cannot be applied was reported at start; here it is passed over
    // without a word, and the layout on screen stays for the next close to store.
    try {
        applyStoredColumnLayout();
    } catch (const AppError&) {
    }
}

void MainWindow::filterKeyReleased(int key) {
    if (key == SearchEdit::kEnterKey)
        applyFilter();
}

void MainWindow::clearFilter() {
    filterEdit->clear();
    liveFilterTimer->stop(); // the box's change is applied here
    runQuery(queryText(DirectionChange::Keep), currentFilter());
}

void MainWindow::filterTextChanged() {
    liveFilterTimer->start();
}

void MainWindow::filterInputsChanged() {
    liveFilterTimer->stop();
    applyLiveFilter();
}

void MainWindow::applyLiveFilter() {
    liveFilterTimer->stop();
    const AppliedFilter wanted = currentFilter();
    if (wanted.conditions == appliedFilter_.conditions)
        return; // asks for what is shown
    if (!filterFieldBox->currentData().isValid())
        return; // Enter tells the user to choose a column
    runQuery(queryText(DirectionChange::Keep), wanted);
}

void MainWindow::filterTo(const QString& field, const QString& value) {
    const int item = filterFieldBox->findData(field);
    if (item < 0 || value.isEmpty())
        return; // the filter cannot ask for a missing value
    // The value's own wildcard characters stand for themselves (a star cannot).
    QString pattern;
    for (const QChar c : value) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    {
        const QSignalBlocker quietField(filterFieldBox);
        const QSignalBlocker quietWhole(wholeValueBox);
        filterFieldBox->setCurrentIndex(item);
        wholeValueBox->setChecked(true);
        filterEdit->setText(pattern);
    }
    applyFilter();
}

void MainWindow::goToDate() {
    const std::optional<DateSpan> day = daySpan(goToDateEdit->date());
    const logdb::ResultModel* result = query_.resultModel();
    const int column = result->columnNamed(QStringLiteral("CheckOutTime"));
    if (!day || column < 0)
        return;
    const int row = result->findNumberIn(column, logdb::linearFromDateTime(day->first),
                                         logdb::linearFromDateTime(day->end));
    const QLocale locale; // dates as the grid shows them
    const QString when = locale.toString(goToDateEdit->date(), logdb::dateFormat(locale));
    if (row < 0) {
        goToNote_ = QStringLiteral("None of these entries was checked out on %1").arg(when);
    } else {
        goToNote_.clear();
        grid->selectRow(row);
        grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    }
    updateStatus();
}

void MainWindow::sortColumnClicked(int column, bool& /*allow*/) {
    // The query waits for the timer: the grid records its sort column only after this returns.
    setDirectionColumn(column);
    sortTimer->start();
}

void MainWindow::cellColors(int /*column*/, int /*row*/, CellColors& colors, CellState state) {
    switch (state) {
    case CellState::Normal:
        colors.fill = QColor::fromRgba(kCellFill);
        colors.textColor = QColor::fromRgba(kCellText);
        colors.lineColor = QColor::fromRgba(kCellLine);
        break;
    case CellState::Focused:
    case CellState::Selected:
        colors.fill = QColor::fromRgba(kSelectedFill);
        colors.textColor = QColor::fromRgba(kSelectedText);
        break;
    case CellState::Fixed:
    case CellState::FixedSelected:
        break;
    }
}

void MainWindow::nullMark(int column, int row, QString& text, bool& alert) const {
    if (LogQueryBuilder::fieldOfColumn(column) != QLatin1String("CheckInTime"))
        return;
    const logdb::ResultModel* result = query_.resultModel();
    const QVariant checkOut =
        result->value(row - 1, result->columnNamed(QStringLiteral("CheckOutTime")));
    if (!checkOut.isValid() || checkOut.isNull())
        return;
    const double nowDays = logdb::linearFromDateTime(now());
    const StillOutMark mark =
        stillOutMark(logdb::linearFromDateTime(checkOut.toDateTime()), nowDays, overdueDays_);
    text = mark.text;
    alert = mark.overdue;
}

QDateTime MainWindow::now() const {
    // The log's times are the writer's wall clock, without a time zone: so is now.
    const QDateTime at = clock ? clock() : QDateTime::currentDateTime();
    return QDateTime(at.date(), at.time(), Qt::UTC);
}

void MainWindow::updateTimesOut() {
    overdueDays_ = readOverdueDays();
    grid->viewport()->update();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        updateTimesOut();
    return QWidget::event(event);
}

void MainWindow::runSortQuery() {
    sortTimer->stop(); // one query for each header click, also when it fails
    const QString text = queryText(DirectionChange::Toggle);
    // The mark shows the order the rows come in: the column's own direction, just toggled.
    grid->setSortMark(currentDirection() == QLatin1String("ASC") ? Qt::AscendingOrder
                                                                 : Qt::DescendingOrder);
    runQuery(text, currentFilter());
}

void MainWindow::applyFilter() {
    const QString text = filterEdit->text();
    if (text.isEmpty()) {
        // Nothing to filter by; a text just emptied is applied as typing applies it.
        applyLiveFilter();
        return;
    }
    liveFilterTimer->stop();
    if (text == QLatin1String("*")) {
        // Every entry, as after Clear; the star stays in the box.
        runQuery(queryText(DirectionChange::Keep), currentFilter());
        return;
    }
    if (selectedFilterField().isEmpty()) {
        showMessageDialog(QStringLiteral("Need Field to Search"),
                          QStringLiteral("Choose Field From Dropdown"), 0);
        return;
    }
    runQuery(queryText(DirectionChange::Keep), currentFilter());
}

int MainWindow::gridSortColumn() const {
    return grid->sortColumn();
}

QString MainWindow::filterText() const {
    return filterEdit->text();
}

QString MainWindow::filterField() const {
    return filterFieldBox->currentIndex() >= 0 ? filterFieldBox->currentData().toString()
                                               : QString();
}

bool MainWindow::wholeValue() const {
    return wholeValueBox->isChecked();
}

bool MainWindow::stillOutOnly() const {
    return stillOutBox->isChecked();
}

QDate MainWindow::checkedOutFrom() const {
    return fromDateEdit->optionalDate();
}

QDate MainWindow::checkedOutTo() const {
    return toDateEdit->optionalDate();
}

MainWindow::AppliedFilter MainWindow::currentFilter() const {
    AppliedFilter filter;
    filter.conditions = conditions();
    filter.words = conditionsInWords(QLocale()); // dates as the grid shows them
    filter.dateTextUnusable = !filterTextUsable();
    filter.stillOut = stillOutOnly();
    return filter;
}

void MainWindow::runQuery(const QString& text, const AppliedFilter& filter, ResultSwap swap) {
    appliedFilter_ = filter;
    gagesOut_ = -1;
    goToNote_.clear();
    // Without a filter the result is the whole log and counts it.
    query_.setCountSql(filter.conditions.isEmpty() ? QString() : kCountLogQuery);
    try {
        if (swap == ResultSwap::InPlace) {
            // The rows shown stay until the new result takes their place, where they were.
            query_.replaceAsync(text, LogQuery::kForegroundWaitMs);
        } else {
            query_.setSql(text);
            // A new result starts at its first entry.
            grid->scrollToTop();
            query_.openAsync(LogQuery::kForegroundWaitMs);
        }
    } catch (...) {
        place_.pending = false;
        updateStatus();
        throw;
    }
}

void MainWindow::keepPlace() {
    place_ = Place();
    place_.pending = true;
    const logdb::ResultModel* result = query_.resultModel();
    const int idColumn = result->columnNamed(QStringLiteral("ID"));
    auto idOf = [&](int row, qint64& id) {
        const QVariant value = result->value(row, idColumn);
        id = value.toLongLong();
        return value.isValid();
    };
    place_.top = grid->verticalScrollBar()->value();
    // At the top of the list new entries show at the top; elsewhere the first entry in view
    // stays first in view.
    if (place_.top > 0)
        place_.hasTopId = idOf(place_.top, place_.topId);
    const QVector<LogGrid::RowSpan> selected = grid->selectedRowSpans();
    if (selected.isEmpty())
        return;
    place_.hasSelectedId = idOf(selected.first().first, place_.selectedId);
    const int rows = result->rowCount();
    place_.allSelected = rows > 1 && selected.size() == 1 && selected.first().first == 0 &&
                         selected.first().last == rows - 1;
    if (place_.allSelected)
        return;
    for (const LogGrid::RowSpan& span : selected) {
        for (int row = span.first; row <= span.last; ++row) {
            if (row == selected.first().first)
                continue;
            if (place_.moreSelectedIds.size() >= static_cast<std::size_t>(kKeptSelection))
                return;
            qint64 id = 0;
            if (idOf(row, id))
                place_.moreSelectedIds.push_back(id);
        }
    }
}

void MainWindow::restorePlace() {
    if (!place_.pending)
        return;
    const Place place = place_;
    place_.pending = false;
    const logdb::ResultModel* result = query_.resultModel();
    const int idColumn = result->columnNamed(QStringLiteral("ID"));
    // The scroll bar's range follows the new rows only at the view's next layout, which may
    // not have come yet: a place past the old range would be cut to it.
    grid->doItemsLayout();
    const int selectedRow =
        place.hasSelectedId ? result->findInteger(idColumn, place.selectedId) : -1;
    if (selectedRow >= 0)
        grid->selectRow(selectedRow); // may scroll: the place is set below
    if (place.allSelected) {
        grid->selectAll(); // the entries come in meanwhile too
    } else if (!place.moreSelectedIds.empty()) {
        // The other selected entries, found in one pass, selected as runs of rows.
        const std::vector<int> found = result->rowsWithIntegers(
            idColumn,
            std::unordered_set<qint64>(place.moreSelectedIds.begin(), place.moreSelectedIds.end()));
        QItemSelection selection;
        const int lastColumn = grid->model()->columnCount() - 1;
        for (std::size_t k = 0; k < found.size();) {
            std::size_t end = k + 1;
            while (end < found.size() && found[end] == found[end - 1] + 1)
                ++end;
            selection.select(grid->model()->index(found[k], 0),
                             grid->model()->index(found[end - 1], lastColumn));
            k = end;
        }
        grid->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    const int topRow = place.hasTopId ? result->findInteger(idColumn, place.topId) : -1;
    grid->verticalScrollBar()->setValue(topRow >= 0 ? topRow : place.top);
}

QString MainWindow::statusText() const {
    const QLocale locale = statusLocale();
    const int shown = query_.resultModel()->rowCount();
    // How reading the log goes: being written, not answering, replaced since the last read.
    const QString note = query_.readNote();
    if (query_.isLoading()) {
        if (!note.isEmpty())
            return note;
        const logdb::LoadProgress& progress = query_.loadProgress();
        const auto tableRows = static_cast<qint64>(progress.tableRows.load());
        if (tableRows > 0) {
            const auto read = std::min(static_cast<qint64>(progress.rowsRead.load()), tableRows);
            return QStringLiteral("Loading the log\u2026 %1 of %2 entries")
                .arg(locale.toString(read), locale.toString(tableRows));
        }
        if (shown > 0)
            return QStringLiteral("Reading entries\u2026 %1 so far").arg(locale.toString(shown));
        const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - loadingSinceMs_) / 1000;
        return seconds > 0 ? QStringLiteral("Loading the log\u2026 %1 s").arg(seconds)
                           : QStringLiteral("Loading the log\u2026");
    }
    if (!query_.isActive())
        return QString();
    const AppliedFilter& filter = appliedFilter_;
    if (shown == 0 && !filter.conditions.isEmpty()) {
        const QString none = QStringLiteral("No entries with ") + filter.words;
        return filter.dateTextUnusable ? none + QStringLiteral(": not a date (try 2025, "
                                                               "2025-03 or 2025-03-14)")
                                       : none;
    }
    const qint64 total =
        filter.conditions.isEmpty() || query_.lastCount() < 0 ? shown : query_.lastCount();
    QStringList parts;
    parts << QStringLiteral("%1 of %2 entries").arg(locale.toString(shown), locale.toString(total));
    if (!filter.words.isEmpty())
        parts << filter.words;
    if (gagesOut_ >= 0)
        parts << (gagesOut_ == 1 ? QStringLiteral("1 gage out")
                                 : QStringLiteral("%1 gages out").arg(locale.toString(gagesOut_)));
    parts << QStringLiteral("%1 s").arg(
        locale.toString(double(query_.lastElapsedNs()) / 1e9, 'f', 2));
    if (!note.isEmpty())
        parts << note;
    if (!goToNote_.isEmpty())
        parts << goToNote_;
    return parts.join(QStringLiteral(" \u00B7 "));
}

void MainWindow::updateStatus() {
    const QString text = statusText();
    if (text == statusLabel->text())
        return; // the loading ticker repeats the same text
    statusLabel->setText(text);
    // A screen reader reads the line by its accessible name; setting the name sends the
    // name-changed event that announces the new text.
    statusLabel->setAccessibleName(text.isEmpty() ? kStatusName : text);
}

void MainWindow::watchLog() {
    const QString path =
        QFileInfo(query_.connection()->param(QStringLiteral("Database"))).absoluteFilePath();
    if (!logWatcher->files().isEmpty())
        logWatcher->removePaths(logWatcher->files());
    if (!logWatcher->directories().isEmpty())
        logWatcher->removePaths(logWatcher->directories());
    watchedPath_ = path;
    logPathLabel->setText(QDir::toNativeSeparators(path));
    logPathLabel->setAccessibleDescription(logPathLabel->text());
    // The folder too: a log written anew and renamed into place is another file.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        logWatcher->addPath(folder);
    const QFileInfo info(path);
    if (info.isFile())
        logWatcher->addPath(path);
    lastStampSize_ = info.exists() ? info.size() : -1;
    lastStampMs_ = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

void MainWindow::logFileChanged() {
    // A file replaced by another is no longer watched; the new one is.
    if (!watchedPath_.isEmpty() && !logWatcher->files().contains(watchedPath_) &&
        QFileInfo(watchedPath_).isFile())
        logWatcher->addPath(watchedPath_);
    const QFileInfo info(watchedPath_);
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 ms = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    if (size == lastStampSize_ && ms == lastStampMs_ && !autoRefreshTimer->isActive())
        return; // another file of the folder
    lastStampSize_ = size;
    lastStampMs_ = ms;
    autoRefreshTimer->start(refreshPacing_.delayAfterChange(QDateTime::currentMSecsSinceEpoch()));
}

void MainWindow::autoRefresh() {
    if (!readAutoRefresh())
        return;
    if (query_.isLoading()) {
        autoRefreshTimer->start(kAutoRefreshQuietMs); // after the query under way
        return;
    }
    if (QApplication::activeModalWidget()) {
        autoRefreshTimer->start(kAutoRefreshQuietMs); // not while a dialog is open
        return;
    }
    refreshPacing_.refreshStarted();
    keepPlace();
    runQuery(query_.sql(), appliedFilter_, ResultSwap::InPlace);
}
