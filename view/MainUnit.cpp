#include "view/MainUnit.h"

#include "data/BusyCursor.h"
#include "data/DataUnit.h"
#include "data/KorvelOps.h"
#include "data/error/AppError.h"
#include "data/logdb/ResultModel.h"
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MymessageFMX.h"
#include "view/GridCopyExport.h"
#include "view/ShownEntries.h"
#include "view/SystemMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>

TMainForm* MainForm = nullptr;

namespace {

const QString kCaption = QStringLiteral("Korvel Viewer");
const QString kLogIdHeader = QStringLiteral("Log ID");
// The window's commands the system menu offers.
const QString kSystemMenuTokens = QStringLiteral("about,settings,copyall,export");
constexpr int kLogIdColumn = 5;
// Widths before a stored layout exists: wide enough for a date with its time.
constexpr int kInitialWidths[] = {120, 130, 170, 170, 80, 80};

// Cell colours of the log grid, 32-bit ARGB.
constexpr QRgb kCellFill = 0xFF000000;
constexpr QRgb kCellText = 0xFFFFFFFF;
constexpr QRgb kCellLine = 0xFF808080;
constexpr QRgb kSelectedFill = 0xFFFFDEAD;
constexpr QRgb kSelectedText = 0xFF000000;

// What the status line counts the whole log with, when a filter leaves out some entries.
const QString kCountLogQuery = QStringLiteral("select count(*) from gagecheckout");
// Auto Refresh waits until the log file has not changed for this long.
constexpr int kQuietMs = 1000;

// Numbers as the user's locale writes them, with thousands separators; the C locale (no
// locale set) writes them the English way.
QLocale status_locale() {
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

logdb::ResultModel* log_result() {
    return DataModule1 && DataModule1->CheckOutQuery ? DataModule1->CheckOutQuery->resultModel()
                                                     : nullptr;
}

template <class T> T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent), LogQueryBuilder(static_cast<const QueryInputs&>(*this)) {
    setObjectName(QStringLiteral("MainForm"));
    buildDesign();
    connectEvents();
    // Copy and export of the shown entries: Ctrl+C, the grid's context menu, the window menu.
    new GridCopyExport(
        TMSFMXGrid1, [this] { return shown_entries(*TMSFMXGrid1); },
        [this] { return selected_entry(*TMSFMXGrid1); });
    // The bind source names the data module's query; it is resolved while the window is built.
    if (DataModule1 && DataModule1->CheckOutQuery)
        TMSFMXGrid1->setLinkSource(DataModule1->CheckOutQuery->model(), [] {
            QStringList members;
            for (const QString& field : log_column_fields())
                members << field;
            return members;
        }());
    for (int column = 0; column < int(std::size(kInitialWidths)); ++column)
        TMSFMXGrid1->setColumnWidth(column, kInitialWidths[column]);
    connectQuery();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildDesign() {
    setWindowTitle(kCaption);
    resize(640, 480);
    StyleBook1 = named(new TStyleBook(this), "StyleBook1");

    // Title banner.
    Layout1 = named(new TLayout(this), "Layout1");
    Layout1->setFixedHeight(63);
    Layout3 = named(new TLayout, "Layout3");
    Layout1->place(Layout3, TLayout::Align::Client);
    Label1 = named(new QLabel(kCaption), "Label1");
    QFont titleFont = Label1->font();
    titleFont.setPixelSize(24);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignCenter);
    Layout3->place(Label1, TLayout::Align::Center, QRect(0, 0, 233, 55));

    // Working area: the tool row and the grid.
    Layout4 = named(new TLayout(this), "Layout4");
    Layout6 = named(new TLayout, "Layout6");
    Layout4->place(Layout6, TLayout::Align::Top, QRect(0, 0, 640, 33));
    Layout2 = named(new TLayout, "Layout2");
    Layout6->place(Layout2, TLayout::Align::Left, QRect(0, 0, 273, 33));
    TMSFMXSearchEdit1 = named(new SearchEdit, "TMSFMXSearchEdit1");
    TMSFMXSearchEdit1->setPlaceholderText(QStringLiteral("Filter"));
    Layout2->place(TMSFMXSearchEdit1, TLayout::Align::None, QRect(16, 3, 121, 30));
    ComboBox1 = named(new QComboBox, "ComboBox1");
    ComboBox1->addItems({QStringLiteral("SerialNumber"), QStringLiteral("GageUser")});
    ComboBox1->setView(new QListView(ComboBox1));
    ComboBox1->view()->setStyleSheet(QStringLiteral("QListView::item { height: 25px; }"));
    Layout2->place(ComboBox1, TLayout::Align::None, QRect(145, 2, 124, 30));
    Layout7 = named(new TLayout, "Layout7");
    Layout6->place(Layout7, TLayout::Align::Left, QRect(0, 0, 357, 33));
    Label3 = named(new QLabel(QStringLiteral("Check In and Out log")), "Label3");
    Label3->setWordWrap(false);
    Layout7->place(Label3, TLayout::Align::None,
                   QRect(QPoint(14, 5), Label3->sizeHint().expandedTo(QSize(150, 22))));
    RefreshButton = named(new QPushButton(QStringLiteral("Refresh")), "RefreshButton");
    Layout7->place(RefreshButton, TLayout::Align::None, QRect(190, 3, 80, 26));
    TMSFMXGrid1 = named(new LogGrid, "TMSFMXGrid1");
    TMSFMXGrid1->link()->setObjectName(QStringLiteral("LinkGridToDataSourceBindSourceDB2"));
    // 12, 44; 617 x 361 in a 640 x 417 area, anchored to all four sides.
    Layout4->anchor(TMSFMXGrid1, QMargins(12, 44, 640 - 12 - 617, 417 - 44 - 361));

    // The status line, under the working area so that the grid keeps its place.
    StatusLabel = named(new QLabel, "StatusLabel");
    StatusLabel->setFixedHeight(24);
    StatusLabel->setContentsMargins(14, 0, 12, 4);
    StatusLabel->setTextFormat(Qt::PlainText);
    // Its text never makes the window wider.
    StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Layout1);
    column->addWidget(Layout4, 1);
    column->addWidget(StatusLabel);

    SortTimer = named(new QTimer(this), "SortTimer");
    SortTimer->setSingleShot(true);
    SortTimer->setInterval(1);

    LogWatcher = named(new QFileSystemWatcher(this), "LogWatcher");
    AutoRefreshTimer = named(new QTimer(this), "AutoRefreshTimer");
    AutoRefreshTimer->setSingleShot(true);
    AutoRefreshTimer->setInterval(kQuietMs);
    loadingTicker_ = new QTimer(this);
    loadingTicker_->setInterval(250);

    // Keyboard order: Refresh, the filter box, the drop-down, the grid.
    setTabOrder(RefreshButton, TMSFMXSearchEdit1);
    setTabOrder(TMSFMXSearchEdit1, ComboBox1);
    setTabOrder(ComboBox1, TMSFMXGrid1);

    StyleBook1->applyTo(this);
}

void TMainForm::connectEvents() {
    // Every handler runs guarded: an error is shown and the event loop goes on.
    connect(RefreshButton, &QPushButton::clicked, this,
            [this] { guarded([this] { RefreshButtonClick(); }); });
    connect(TMSFMXSearchEdit1, &SearchEdit::KeyUp, this,
            [this](int key) { guarded([this, key] { TMSFMXSearchEdit1KeyUp(key); }); });
    connect(TMSFMXSearchEdit1, &SearchEdit::ClickFind, this,
            [this] { guarded([this] { TMSFMXSearchEdit1ClickFind(); }); });
    connect(TMSFMXSearchEdit1, &SearchEdit::ClickClear, this,
            [this] { guarded([this] { TMSFMXSearchEdit1ClickClear(); }); });
    connect(TMSFMXSearchEdit1, &QLineEdit::textChanged, this,
            [this] { guarded([this] { TMSFMXSearchEdit1Change(); }); });
    connect(SortTimer, &QTimer::timeout, this, [this] { guarded([this] { SortTimerTimer(); }); });
    TMSFMXGrid1->OnCanSortColumn = [this](int column, bool& allow) {
        guarded([&] { TMSFMXGrid1CanSortColumn(column, allow); });
    };
    TMSFMXGrid1->OnGetCellLayout = [this](int col, int row, TCellLayout& layout, TCellState state) {
        TMSFMXGrid1GetCellLayout(col, row, layout, state);
    };

    // Keys: Ctrl+F to the filter box, F5 refreshes; Escape in the filter box clears it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        TMSFMXSearchEdit1->setFocus(Qt::ShortcutFocusReason);
        TMSFMXSearchEdit1->selectAll();
    });
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, this,
            [this] { guarded([this] { RefreshButtonClick(); }); });

    connect(LogWatcher, &QFileSystemWatcher::fileChanged, this, [this] { log_file_changed(); });
    connect(LogWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { log_file_changed(); });
    connect(AutoRefreshTimer, &QTimer::timeout, this,
            [this] { guarded([this] { auto_refresh(); }); });
    connect(loadingTicker_, &QTimer::timeout, this, [this] { update_status(); });
}

void TMainForm::connectQuery() {
    if (!DataModule1 || !DataModule1->CheckOutQuery)
        return;
    TFDQuery* query = DataModule1->CheckOutQuery;
    connect(query, &TFDQuery::loadingChanged, this, [this](bool loading) {
        if (loading) {
            loadingSinceMs_ = QDateTime::currentMSecsSinceEpoch();
            loadingTicker_->start();
        } else {
            loadingTicker_->stop();
        }
        update_status();
    });
    connect(query, &TFDQuery::resultReady, this, [this] {
        restore_place();
        update_status();
    });
    connect(query, &TFDQuery::openFailed, this, [this](const QString& message) {
        place_.pending = false;
        update_status();
        show_error_dialog(message);
    });
    connect(query->resultModel(), &QAbstractItemModel::rowsInserted, this,
            [this] { update_status(); });
    if (query->Loading()) { // the log began loading before the window was made
        loadingSinceMs_ = QDateTime::currentMSecsSinceEpoch();
        loadingTicker_->start();
    }
    update_status();
}

void TMainForm::FormCreate() {
    install_system_menu(this, kSystemMenuTokens);
    attach_window_menu(Layout1);
    restore_column_layout();
    TMSFMXGrid1->ClearRowSelect();
    TMSFMXGrid1->setCells(kLogIdColumn, 0, kLogIdHeader);
    Label1->setText(kCaption);
    setWindowTitle(kCaption);
    reset_sort_directions();
    ComboBox1->setCurrentIndex(0);
    watch_log();
    update_status();
}

void TMainForm::FormClose() {
    save_column_states(*TMSFMXGrid1);
}

void TMainForm::restore_column_layout() {
    const QString before = TMSFMXGrid1->ColumnStatesToString();
    QString problem;
    try {
        load_column_states(*TMSFMXGrid1);
        return;
    } catch (const AppError& error) {
        problem = error.message();
    }
    // The stored text stopped part-way: take back what it changed. The next close stores
    // this layout over the text.
    TMSFMXGrid1->StringToColumnStates(before);
    show_app_message(QStringLiteral("Stored column layout ignored"),
                     QStringLiteral("ColumnStates in %1: %2.\nThe default layout is used.")
                         .arg(settings_file_path(), problem),
                     WarningOk);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    QString problem;
    try {
        FormClose();
        event->accept();
        return;
    } catch (...) {
        problem = current_exception_message();
    }
    // The layout could not be stored. Whether to close anyway is the user's choice: a
    // settings file that cannot be written must never keep anyone in the program.
    event->ignore();
    guarded([&] {
        if (show_app_message(QStringLiteral("Close without saving the column layout?"), problem,
                             QuestionYesNo) == mrYes)
            event->accept();
    });
}

void TMainForm::RefreshButtonClick() {
    TMSFMXGrid1->ClearSortColumn();
    keep_place();
    run_query(kInitialLogQuery, QString());
    load_column_states(*TMSFMXGrid1);
}

void TMainForm::TMSFMXSearchEdit1KeyUp(int Key) {
    if (Key == SearchEdit::kEnterKey)
        do_find_filter();
}

void TMainForm::TMSFMXSearchEdit1ClickFind() {
    do_find_filter();
}

void TMainForm::TMSFMXSearchEdit1ClickClear() {
    TMSFMXSearchEdit1->clear();
    run_query(make_sql(kKeepDirection), QString());
}

void TMainForm::TMSFMXSearchEdit1Change() {
    // Typing alone does not filter: the filter command or a header click applies the text.
}

void TMainForm::TMSFMXGrid1CanSortColumn(int ACol, bool& /*Allow*/) {
    // The query waits for the timer: the grid records its sort column only after this returns.
    sort_column = ACol;
    SortTimer->start();
}

void TMainForm::TMSFMXGrid1GetCellLayout(int /*ACol*/, int /*ARow*/, TCellLayout& ALayout,
                                         TCellState AState) {
    switch (AState) {
    case csNormal:
        ALayout.Fill = QColor::fromRgba(kCellFill);
        ALayout.FontColor = QColor::fromRgba(kCellText);
        ALayout.LineColor = QColor::fromRgba(kCellLine);
        break;
    case csFocused:
    case csSelected:
        ALayout.Fill = QColor::fromRgba(kSelectedFill);
        ALayout.FontColor = QColor::fromRgba(kSelectedText);
        break;
    case csFixed:
    case csFixedSelected:
        break;
    }
}

void TMainForm::SortTimerTimer() {
    SortTimer->stop(); // one query for each header click, also when it fails
    run_query(make_sql(kFromHeaderClick), filterText());
}

void TMainForm::do_find_filter() {
    const QString text = TMSFMXSearchEdit1->text();
    if (text.isEmpty() || text == QLatin1String("*"))
        return;
    if (get_dropdown_data_field().isEmpty()) {
        show_app_message(QStringLiteral("Need Field to Search"),
                         QStringLiteral("Choose Field From Dropdown"), 0);
        return;
    }
    run_query(make_sql(kKeepDirection), text);
}

int TMainForm::gridSortColumn() const {
    return TMSFMXGrid1->SortColumn();
}

QString TMainForm::filterText() const {
    return TMSFMXSearchEdit1->text();
}

QString TMainForm::filterField() const {
    return ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
}

void TMainForm::run_query(const QString& text, const QString& filter) {
    if (!DataModule1 || !DataModule1->CheckOutQuery)
        return;
    TFDQuery* query = DataModule1->CheckOutQuery;
    appliedFilter_ = filter;
    // Without a filter the result is the whole log and counts it.
    query->setCountSQL(filter.isEmpty() ? QString() : kCountLogQuery);
    query->setSQL(text);
    // A new result starts at its first entry (Refresh puts its place back once it is in).
    TMSFMXGrid1->scrollToTop();
    try {
        query->OpenAsync(TFDQuery::kForegroundWaitMs);
    } catch (...) {
        place_.pending = false;
        update_status();
        throw;
    }
}

void TMainForm::keep_place() {
    place_ = Place();
    logdb::ResultModel* result = log_result();
    if (!result)
        return;
    place_.pending = true;
    place_.top = TMSFMXGrid1->verticalScrollBar()->value();
    const QModelIndexList selected = TMSFMXGrid1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const QVariant id = result->value(row, result->columnNamed(QStringLiteral("ID")));
    if (!id.isValid())
        return;
    place_.hasId = true;
    place_.id = id.toLongLong();
    place_.offset = row - place_.top;
}

void TMainForm::restore_place() {
    if (!place_.pending)
        return;
    const Place place = place_;
    place_.pending = false;
    logdb::ResultModel* result = log_result();
    if (!result)
        return;
    // The scroll bar's range follows the new rows only at the view's next layout, which may
    // not have come yet: a place past the old range would be cut to it.
    TMSFMXGrid1->doItemsLayout();
    QScrollBar* scroll = TMSFMXGrid1->verticalScrollBar();
    const int row =
        place.hasId ? result->findInteger(result->columnNamed(QStringLiteral("ID")), place.id) : -1;
    if (row < 0) {
        scroll->setValue(place.top);
        return;
    }
    TMSFMXGrid1->selectRow(row);
    const int rowsInView =
        qMax(1, TMSFMXGrid1->viewport()->height() /
                    qMax(1, TMSFMXGrid1->verticalHeader()->defaultSectionSize()));
    if (place.offset >= 0 && place.offset < rowsInView)
        scroll->setValue(row - place.offset);
    else
        TMSFMXGrid1->scrollTo(TMSFMXGrid1->model()->index(row, 0),
                              QAbstractItemView::PositionAtCenter);
}

QString TMainForm::status_text() const {
    if (!DataModule1 || !DataModule1->CheckOutQuery)
        return QString();
    const TFDQuery* query = DataModule1->CheckOutQuery;
    const QLocale locale = status_locale();
    const int shown = query->resultModel()->rowCount();
    if (query->Loading()) {
        if (shown > 0)
            return QStringLiteral("Reading entries\u2026 %1 so far").arg(locale.toString(shown));
        const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - loadingSinceMs_) / 1000;
        return seconds > 0 ? QStringLiteral("Loading the log\u2026 %1 s").arg(seconds)
                           : QStringLiteral("Loading the log\u2026");
    }
    if (!query->Active())
        return QString();
    if (shown == 0 && !appliedFilter_.isEmpty())
        return QStringLiteral("No entries match \"%1\"").arg(appliedFilter_);
    const qint64 total =
        appliedFilter_.isEmpty() || query->lastCount() < 0 ? shown : query->lastCount();
    return QStringLiteral("%1 of %2 entries \u00B7 %3 s")
        .arg(locale.toString(shown), locale.toString(total),
             locale.toString(double(query->lastElapsedNs()) / 1e9, 'f', 2));
}

void TMainForm::update_status() {
    StatusLabel->setText(status_text());
}

void TMainForm::watch_log() {
    if (!DataModule1 || !DataModule1->CheckOutConnection)
        return;
    const QString path =
        QFileInfo(DataModule1->CheckOutConnection->param(QStringLiteral("Database")))
            .absoluteFilePath();
    if (!LogWatcher->files().isEmpty())
        LogWatcher->removePaths(LogWatcher->files());
    if (!LogWatcher->directories().isEmpty())
        LogWatcher->removePaths(LogWatcher->directories());
    watchedPath_ = path;
    // The folder too: a log written anew and renamed into place is another file.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        LogWatcher->addPath(folder);
    const QFileInfo info(path);
    if (info.isFile())
        LogWatcher->addPath(path);
    lastStampSize_ = info.exists() ? info.size() : -1;
    lastStampMs_ = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

void TMainForm::log_file_changed() {
    // A file replaced by another is no longer watched; the new one is.
    if (!watchedPath_.isEmpty() && !LogWatcher->files().contains(watchedPath_) &&
        QFileInfo(watchedPath_).isFile())
        LogWatcher->addPath(watchedPath_);
    const QFileInfo info(watchedPath_);
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 ms = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    if (size == lastStampSize_ && ms == lastStampMs_ && !AutoRefreshTimer->isActive())
        return; // another file of the folder
    lastStampSize_ = size;
    lastStampMs_ = ms;
    AutoRefreshTimer->start(); // again: writes have not stopped yet
}

void TMainForm::auto_refresh() {
    if (!DataModule1 || !DataModule1->CheckOutQuery || !read_auto_refresh())
        return;
    TFDQuery* query = DataModule1->CheckOutQuery;
    if (query->Loading()) {
        AutoRefreshTimer->start(); // after the query under way
        return;
    }
    if (QApplication::activeModalWidget()) {
        AutoRefreshTimer->start(); // not while a dialog is open
        return;
    }
    keep_place();
    run_query(query->SQL(), appliedFilter_);
}
