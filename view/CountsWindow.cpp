/*
 * Shows entries counted in two groupings and keeps the counts in step with a result model. A
 * change signalled by the model runs resultChanged, which drops the count under way and starts a
 * single-shot timer. When it fires, countWhenComplete looks again at intervals until the result is
 * complete, then hands a snapshot to the counter, whose answer reaches showCounts and fills both
 * tables. counting_ stays true from the change until that answer, or until the result turns out to
 * be gone.
 */
#include "view/CountsWindow.h"

#include "data/export/CellText.h"
#include "data/logdb/AccessDates.h"
#include "data/query/ResultModel.h"
#include "dialogs/DarkStyle.h"
#include "view/CountsTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// While a result still loads, how often the window looks whether it is complete: the model
// says so by no signal of its own.
constexpr int kCompleteLookMs = 50;

// The number is grouped as the locale does it, and only exactly 1 takes the singular: "0 users",
// "1 user", "1,204 users" in an English locale.
QString plural(qint64 n, const QString& one, const QString& many) {
    return QLocale().toString(static_cast<qlonglong>(n)) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace

CountsWindow::CountsWindow(logdb::ResultModel* result, FilterTo filterTo, QWidget* parent,
                           std::function<QDateTime()> now)
    : QDialog(parent), result_(result), filterTo_(std::move(filterTo)), now_(std::move(now)) {
    setObjectName(QStringLiteral("countsWindow"));
    setWindowTitle(tr("Counts"));
    setModal(false);
    // countWhenComplete calls now_ without testing it, so it must hold a function from here on.
    if (!now_)
        now_ = [] {
            return QDateTime::currentDateTime();
        };

    auto* layout = new QVBoxLayout(this);
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("countsSummary"));
    summaryLabel->setAccessibleName(tr("What is counted"));
    layout->addWidget(summaryLabel);
    // One above the other: each table shows its seven columns across the window's width.
    auto* tables = new QVBoxLayout;
    layout->addLayout(tables, 1);
    // The field name given here comes back through model->field() as the first argument of
    // filterTo_, so it must be one the main window's filter knows.
    usersModel = new CountsTableModel(QStringLiteral("GageUser"), this);
    gagesModel = new CountsTableModel(QStringLiteral("SerialNumber"), this);
    auto* usersPane = new QWidget(this);
    auto* gagesPane = new QWidget(this);
    tables->addWidget(usersPane, 1);
    tables->addWidget(gagesPane, 1);
    usersTable = addTable(usersModel, tr("Users"), QStringLiteral("usersTable"), usersPane);
    gagesTable = addTable(gagesModel, tr("Gages"), QStringLiteral("gagesTable"), gagesPane);
    resize(960, 640);

    countTimer_.setSingleShot(true);
    connect(&countTimer_, &QTimer::timeout, this, &CountsWindow::countWhenComplete);
    connect(&counter_, &logdb::EntryCounter::counted, this, &CountsWindow::showCounts);
    // Without a result nothing is connected; the resultChanged call below still runs and ends in
    // "No entries are shown."
    if (result) {
        connect(result, &QAbstractItemModel::modelReset, this, &CountsWindow::resultChanged);
        connect(result, &QAbstractItemModel::rowsInserted, this, &CountsWindow::resultChanged);
        connect(result, &QAbstractItemModel::rowsRemoved, this, &CountsWindow::resultChanged);
        connect(result, &QAbstractItemModel::dataChanged, this, &CountsWindow::resultChanged);
        connect(result, &QAbstractItemModel::layoutChanged, this, &CountsWindow::resultChanged);
        // The count runs from the timer, after the destruction, when the QPointer result_ already
        // reads null.
        connect(result, &QObject::destroyed, this, &CountsWindow::resultChanged);
    }
    mainStyleBook()->applyTo(this);
    // Starts the first count. It needs the summary label and the timer's connection, so it comes
    // after both.
    resultChanged();
}

CountsWindow::~CountsWindow() = default;

QTableView* CountsWindow::addTable(CountsTableModel* model, const QString& title,
                                   const QString& name, QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, pane);
    label->setObjectName(name + QStringLiteral("Title"));
    layout->addWidget(label);
    auto* table = new QTableView(pane);
    table->setObjectName(name);
    table->setAccessibleName(title);
    table->setAccessibleDescription(
        tr("Entries per %1; a double click shows only that one's entries").arg(model->field()));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is done by the model itself, with no proxy between, so a view row is also a model
    // row for group() and rowValues().
    table->setSortingEnabled(true);
    table->sortByColumn(CountsTableModel::NameColumn, Qt::AscendingOrder);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    table->installEventFilter(this);
    label->setBuddy(table);
    layout->addWidget(table, 1);
    // The group is looked up at the moment of the click, so it is the one in that row under the
    // current sort order.
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this, model](const QModelIndex& index) {
                if (filterTo_ && index.isValid())
                    filterTo_(model->field(), model->group(index.row()).name);
            });
    return table;
}

bool CountsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Before the table's own Ctrl+C, which copies only the current cell.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        for (QTableView* table : {usersTable, gagesTable}) {
            if (watched == table) {
                QGuiApplication::clipboard()->setText(selectedRowsText(table));
                // Taking the key press here keeps the table from handling it too and replacing the
                // clipboard's text with one cell.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The cast is unchecked: pass only a table whose model is a CountsTableModel, as addTable sets it.
// With no row selected the text is the header line alone.
QString CountsWindow::selectedRowsText(QTableView* table) const {
    const auto* model = static_cast<const CountsTableModel*>(table->model());
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection lists rows in no promised order; sorting the row numbers gives the order on
    // screen.
    std::sort(rows.begin(), rows.end());
    QString text;
    celltext::appendTsvHeader(text, model->titles());
    for (int row : rows)
        celltext::appendTsvRecord(text, model->rowValues(row));
    return text;
}

// Starts over from any state: while loading, while counting or with counts shown. The tables keep
// their old rows until the new answer comes; only the summary line changes at once. Starting the
// timer also replaces a pending look of countWhenComplete, so there is never more than one
// waiting.
void CountsWindow::resultChanged() {
    counter_.drop();
    counting_ = true;
    summaryLabel->setText(tr("Counting…"));
    // A zero timeout: the changes of one event (rows inserted, then more) make one count.
    countTimer_.start(0);
}

void CountsWindow::countWhenComplete() {
    // Reached when the window was made without a result or the result has been destroyed since.
    // Both tables are emptied, and countsShown is not emitted.
    if (!result_) {
        counting_ = false;
        summaryLabel->setText(tr("No entries are shown."));
        usersModel->setGroups(nullptr);
        gagesModel->setGroups(nullptr);
        return;
    }
    // The timer is single-shot, so each look that finds the result still loading must start it
    // again. counting_ stays true meanwhile.
    if (!result_->isComplete()) {
        countTimer_.start(kCompleteLookMs);
        return;
    }
    // The time is read anew for each count, so a recount measures entries still out up to the
    // present moment.
    counter_.request(result_->snapshot(), logdb::linearFromDateTime(now_()));
}

void CountsWindow::showCounts(quint64 /*request*/,
                              const std::shared_ptr<const logdb::EntryCounts>& counts) {
    counts_ = counts;
    counting_ = false;
    // Each model gets the shared pointer along with the address of the part it shows, so the whole
    // set of counts can stay alive while a model points into it.
    usersModel->setGroups({counts, &counts->users});
    gagesModel->setGroups({counts, &counts->gages});
    if (!fitted_) { // once: later counts keep the widths the user gave the columns
        fitted_ = true;
        usersTable->resizeColumnsToContents();
        gagesTable->resizeColumnsToContents();
    }
    // For example "1,204 shown entries: 12 users, 1 gage". The three texts go into one arg() call,
    // which fills all places in a single pass.
    summaryLabel->setText(
        tr("%1: %2, %3")
            .arg(plural(counts->entries, tr("shown entry"), tr("shown entries")),
                 plural(static_cast<qint64>(counts->users.size()), tr("user"), tr("users")),
                 plural(static_cast<qint64>(counts->gages.size()), tr("gage"), tr("gages"))));
    // Emitted last, so a receiver finds the tables, the summary line and isCounting() already up
    // to date.
    emit countsShown();
}

// A window found under `parent` keeps the result and filter it was made with; the arguments serve
// only a new one. Without a parent there is nowhere to search, so each call makes a window.
CountsWindow* showCountsWindow(QWidget* parent, logdb::ResultModel* result, FilterTo filterTo) {
    CountsWindow* window = parent ? parent->findChild<CountsWindow*>(QStringLiteral("countsWindow"),
                                                                     Qt::FindDirectChildrenOnly)
                                  : nullptr;
    if (!window) {
        // Owned by its parent, and deleted when it closes.
        window = new CountsWindow(result, std::move(filterTo), parent);
        // Closing the window deletes it, so the returned pointer is good only until then, and the
        // next call builds a new window.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
