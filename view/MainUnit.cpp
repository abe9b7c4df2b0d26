#include "view/MainUnit.h"

#include "data/BusyCursor.h"
#include "data/DataUnit.h"
#include "data/KorvelOps.h"
#include "data/error/AppError.h"
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MymessageFMX.h"
#include "view/GridCopyExport.h"
#include "view/ShownEntries.h"
#include "view/SystemMenu.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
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

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Layout1);
    column->addWidget(Layout4, 1);

    SortTimer = named(new QTimer(this), "SortTimer");
    SortTimer->setSingleShot(true);
    SortTimer->setInterval(1);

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
    run_query(kInitialLogQuery);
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
    run_query(make_sql(kKeepDirection));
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
    run_query(make_sql(kFromHeaderClick));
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
    run_query(make_sql(kKeepDirection));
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

void TMainForm::run_query(const QString& text) {
    if (!DataModule1 || !DataModule1->CheckOutQuery)
        return;
    const BusyCursor busy;
    DataModule1->CheckOutQuery->setSQL(text);
    DataModule1->CheckOutQuery->Open();
}
