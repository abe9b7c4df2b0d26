// The counts window over a real result: what its summary says, a header click's order
// (numbers as numbers), Ctrl+C's text, the double click's filter, counting again when the
// result changes (the sort kept), and one window per parent.
#include "tests/support/FakeSource.h"
#include "tests/support/QueryRun.h"

#include "data/logdb/AccessDates.h"
#include "data/logdb/LogEngine.h"
#include "data/query/ResultModel.h"
#include "view/CountsTableModel.h"
#include "view/CountsWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <memory>

using fake::Cell;

namespace {

// The log of tst_entry_counts, in short: users kim (3 entries, one out, longest 3.5 days),
// lee (12, one out, 10.25), mo (1, 0, 0.75), "" (1, 0, 0.5) and none (1, 0, 0.25); gages G-1
// (2, 1, 10.25), G-2 (2, 1, 2.25), G-3 (2, 0, 0.5), G-4 (11, 0, 0.5) and none (1, 0, no time).
fake::Table countsLog() {
    // The rows are numbered from 1 in the order of the calls below. That order matters as much as
    // the dates: tests for the last gage, user and times expect a group's latest entry to be the
    // one added last, even when an earlier one has a later time out.
    fake::Table t = fake::gageCheckOut();
    const auto entry = [&t](Cell serial, Cell user, Cell out, Cell in) {
        const auto id = static_cast<std::int64_t>(t.rows.size() + 1);
        t.rows.push_back({std::move(serial), std::move(user), std::move(out), std::move(in),
                          Cell::integer(id), Cell::integer(id)});
    };
    const Cell none = Cell::null();
    // With the clock fixed in init at 45010.25, an entry without a time back runs until then:
    // lee's G-1 gives 45010.25 - 45000 = 10.25 days, kim's G-2 gives 2.25.
    entry(Cell::text("G-1"), Cell::text("kim"), Cell::date(45000.0), Cell::date(45003.5));
    entry(Cell::text("G-2"), Cell::text("kim"), Cell::date(45008.0), none);
    entry(Cell::text("G-1"), Cell::text("lee"), Cell::date(45000.0), none);
    entry(Cell::text("G-3"), none, Cell::date(45001.0), Cell::date(45001.25));
    entry(Cell::text("G-3"), Cell::text(""), Cell::date(45002.0), Cell::date(45002.5));
    // Neither a gage nor a time out: this makes the null gage group, has no length, and is still
    // kim's latest entry, with only a time back.
    entry(none, Cell::text("kim"), none, Cell::date(45004.0));
    entry(Cell::text("G-2"), Cell::text("mo"), Cell::date(45005.0), Cell::date(45005.75));
    // Eleven half-day entries, which bring lee to 12. The last, n = 18, goes out at 45004.5 and
    // comes back at 45005.0, the times expected for G-4 when it is copied.
    for (int n = 8; n <= 18; ++n)
        entry(Cell::text("G-4"), Cell::text("lee"), Cell::date(45000 + n * 0.25),
              Cell::date(45000.5 + n * 0.25));
    return t;
}

// The names of a table's rows in the order shown; "(none)" for the null group.
QStringList shownNames(const CountsTableModel* model) {
    QStringList names;
    // The null check comes first because a null group and a group with an empty name are separate
    // rows that would otherwise look alike here.
    for (int row = 0; row < model->rowCount(); ++row)
        names << (model->group(row).isNull ? QStringLiteral("(none)") : model->group(row).name);
    return names;
}

// The click goes to the header's viewport, which receives the mouse events. The section's position
// is taken in viewport coordinates, so it also holds for a scrolled header.
void clickHeader(QTableView* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// The row holds only for the current sort, so look it up again after a header click. An absent
// name gives -1; "(none)" finds the null group.
int rowNamed(const CountsTableModel* model, const QString& name) {
    return static_cast<int>(shownNames(model).indexOf(name));
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row too, so
// sorting, selection and recorded filters never carry over from one case to the next.
class TestCountsWindow : public QObject {
    Q_OBJECT

    fake::File file_;
    std::unique_ptr<logdb::LogEngine> engine_;
    std::unique_ptr<logdb::ResultModel> model_;
    std::unique_ptr<CountsWindow> window_;
    // The field and value of each filter the window asked for, in the order of the calls.
    QList<QPair<QString, QString>> filters_;

    // The condition is appended as it stands, so it must bring its own "where"; left empty, it
    // selects the whole table.
    void runQuery(const QString& where = QString()) {
        support::runToEnd(*engine_, *model_, QStringLiteral("select * from gagecheckout ") + where);
    }

private slots:
    void init() {
        file_ = fake::File();
        file_.tables.push_back(countsLog());
        engine_ = std::make_unique<logdb::LogEngine>(QStringLiteral("/logs/CheckedOut.mdb"),
                                                     file_.access());
        engine_->connect();
        model_ = std::make_unique<logdb::ResultModel>();
        // The result is read before the window exists, so the window starts on a filled model and
        // no test depends on a reset to get its first counts.
        runQuery();
        filters_.clear();
        window_ = std::make_unique<CountsWindow>(
            model_.get(),
            [this](const QString& field, const QString& value) {
                filters_ << qMakePair(field, value);
            },
            nullptr, [] { return logdb::dateTimeFromLinear(45010.25); });
        // Checked before the event loop gets a turn: the constructor must return with the counting
        // still pending.
        QCOMPARE(window_->summaryLabel->text(), QStringLiteral("Counting…"));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The tests read the counts at once, so none may start before the counting is over.
        QTRY_VERIFY(!window_->isCounting());
    }

    // The window goes before the model it shows, and the model before the engine. A test may
    // already have reset model_; resetting it again does nothing.
    void cleanup() {
        window_.reset();
        model_.reset();
        engine_.reset();
    }

    void summarySaysWhatIsCounted() {
        // The null group and the empty user name each count as a user, and the null gage counts as
        // a gage.
        QCOMPARE(window_->summaryLabel->text(),
                 QStringLiteral("18 shown entries: 5 users, 5 gages"));
        QCOMPARE(window_->usersModel->titles(),
                 (QStringList{"GageUser", "Entries", "Still out", "Longest out (days)",
                              "Last SerialNumber", "Last out", "Back"}));
        QCOMPARE(window_->gagesModel->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("SerialNumber"));
        const int lee = rowNamed(window_->usersModel, QStringLiteral("lee"));
        const auto cell = [this, lee](int column) {
            return window_->usersModel->index(lee, column).data().toString();
        };
        // Lee's 10.25 days are shown with one decimal, as 10.3. The last gage is G-4 from row 18,
        // not G-1 from row 3.
        QCOMPARE((QStringList{cell(0), cell(1), cell(2), cell(3), cell(4)}),
                 (QStringList{"lee", "12", "1", "10.3", "G-4"}));
        // Each gage's latest entry: who has it now and since when, or when it came back.
        const auto gageCells = [this](const QString& gage) {
            QStringList cells;
            const int row = rowNamed(window_->gagesModel, gage);
            for (int column = CountsTableModel::LastOtherColumn;
                 column <= CountsTableModel::LastBackColumn; ++column)
                cells << window_->gagesModel->index(row, column).data().toString();
            return cells;
        };
        QCOMPARE(window_->gagesModel->titles().mid(CountsTableModel::LastOtherColumn),
                 (QStringList{"Last GageUser", "Last out", "Back"}));
        // G-1 is in rows 1 and 3; row 3 has no time back, so the last cell says so in words.
        QCOMPARE(gageCells(QStringLiteral("G-1")),
                 (QStringList{"lee", logdb::formatDateTime(45000.0), "still out"}));
        // Row 7 (mo, out at 45005) wins over row 2 (kim, out at 45008): the latest entry is not
        // the one with the latest time out.
        QCOMPARE(
            gageCells(QStringLiteral("G-2")),
            (QStringList{"mo", logdb::formatDateTime(45005.0), logdb::formatDateTime(45005.75)}));
        QCOMPARE(gageCells(QStringLiteral("G-3")).first(), QString("")); // an empty user name
    }

    void headerClickSorts_data() {
        QTest::addColumn<bool>("gages");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("names");
        // No click: the tables open sorted by name, with null before the empty name.
        QTest::newRow("users by name (at first)")
            << false << 0 << 0 << QStringList{"(none)", "", "kim", "lee", "mo"};
        // The name column already sorts the table, so its first click reverses the order; on a
        // number column the first click puts the largest first.
        QTest::newRow("users by name, descending")
            << false << 0 << 1 << QStringList{"mo", "lee", "kim", "", "(none)"};
        // 12 before 3: numbers, not texts; equal counts by name.
        QTest::newRow("users by entries, largest first")
            << false << 1 << 1 << QStringList{"lee", "kim", "(none)", "", "mo"};
        // Only the counts turn round. The three users with one entry stay in ascending name order,
        // as they do with the largest first.
        QTest::newRow("users by entries, smallest first")
            << false << 1 << 2 << QStringList{"(none)", "", "mo", "kim", "lee"};
        QTest::newRow("users by longest out")
            << false << 3 << 1 << QStringList{"lee", "kim", "mo", "", "(none)"};
        QTest::newRow("gages by still out")
            << true << 2 << 1 << QStringList{"G-1", "G-2", "(none)", "G-3", "G-4"};
        // The null gage has no length and sorts below every number. G-3 and G-4 tie at 0.5 and go
        // by name, then come 2.25 and 10.25.
        QTest::newRow("gages by longest out, none first")
            << true << 3 << 2 << QStringList{"(none)", "G-3", "G-4", "G-2", "G-1"};
    }

    void headerClickSorts() {
        QFETCH(bool, gages);
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, names);
        QTableView* table = gages ? window_->gagesTable : window_->usersTable;
        for (int i = 0; i < clicks; ++i)
            clickHeader(table, column);
        QCOMPARE(shownNames(gages ? window_->gagesModel : window_->usersModel), names);
    }

    // The selected rows in the order shown, after the titles; the null group's name and a
    // missing time out are empty cells.
    void ctrlCCopiesTheSelectedRows() {
        QTableView* users = window_->usersTable;
        users->setFocus();
        users->selectionModel()->clearSelection();
        // Select without Clear adds to the selection, so a second call keeps the first row; Rows
        // widens the one index to the whole row.
        const auto select = [](QTableView* table, int row) {
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        };
        // Selected in the reverse of the order shown, so the text below, with kim first, can't
        // come from the order of selecting.
        select(users, rowNamed(window_->usersModel, QStringLiteral("mo")));
        select(users, rowNamed(window_->usersModel, QStringLiteral("kim")));
        // A known text to start from, so that a key press that copies nothing fails the
        // comparison.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(users, Qt::Key_C, Qt::ControlModifier);
        // Kim's latest entry is row 6, hence the empty gage and time out before the time back.
        // Mo's 0.75 days are copied as shown, 0.8. Each line ends in a line break, the last one
        // too.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("GageUser\tEntries\tStill out\tLongest out (days)\tLast "
                                "SerialNumber\tLast out\tBack\r\n"
                                "kim\t3\t1\t3.5\t\t\t") +
                     logdb::formatDateTime(45004.0) + QStringLiteral("\r\nmo\t1\t0\t0.8\tG-2\t") +
                     logdb::formatDateTime(45005.0) + QStringLiteral("\t") +
                     logdb::formatDateTime(45005.75) + QStringLiteral("\r\n"));

        QTableView* gages = window_->gagesTable;
        clickHeader(gages, 1); // most entries first: G-4, then the twos by name, then none
        select(gages, 0);
        select(gages, rowNamed(window_->gagesModel, QStringLiteral("(none)")));
        // Kim and mo are still selected in the users table; only the rows of the table that gets
        // the key may be copied.
        QTest::keyClick(gages, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("SerialNumber\tEntries\tStill out\tLongest out (days)\tLast "
                                "GageUser\tLast out\tBack\r\nG-4\t11\t0\t0.5\tlee\t") +
                     logdb::formatDateTime(45004.5) + QStringLiteral("\t") +
                     logdb::formatDateTime(45005.0) + QStringLiteral("\r\n\t1\t0\t\tkim\t\t") +
                     logdb::formatDateTime(45004.0) + QStringLiteral("\r\n"));
    }

    void doubleClickAsksForTheFilter() {
        // The click lands in column 1, the entry count, yet the filter must carry the group's
        // name: the row decides, not the cell.
        const auto doubleClick = [](QTableView* table, int row) {
            // As the window system sends it: a click, then the double click.
            const QPoint centre = table->visualRect(table->model()->index(row, 1)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        };
        doubleClick(window_->usersTable, rowNamed(window_->usersModel, QStringLiteral("lee")));
        doubleClick(window_->gagesTable, rowNamed(window_->gagesModel, QStringLiteral("G-3")));
        doubleClick(window_->gagesTable, rowNamed(window_->gagesModel, QStringLiteral("(none)")));
        // The null gage asks with an empty value, not with the "(none)" that this test uses to
        // find its row.
        QCOMPARE(filters_,
                 (QList<QPair<QString, QString>>{
                     {"GageUser", "lee"}, {"SerialNumber", "G-3"}, {"SerialNumber", ""}}));
    }

    // A new result is counted once it is complete, "Counting…" meanwhile, in the order the
    // table was sorted by; a result that goes away leaves nothing to count.
    void countsAgainWhenTheResultChanges() {
        clickHeader(window_->gagesTable, 1);
        QStringList seen;
        // Direct connections run in the order they were made, so handlers connected in the
        // window's constructor come before this one. The lambda refers to a local: no reset may
        // follow this function, and cleanup drops the window, the connection's context, before the
        // model.
        connect(model_.get(), &QAbstractItemModel::modelReset, window_.get(),
                [this, &seen] { seen << window_->summaryLabel->text(); });
        runQuery(QStringLiteral("where GageUser = 'lee'"));
        // value(0) gives an empty string if no reset was seen, so the comparison fails instead of
        // reading past the list's end.
        QCOMPARE(seen.value(0), QStringLiteral("Counting…"));
        QTRY_COMPARE(window_->summaryLabel->text(),
                     QStringLiteral("12 shown entries: 1 user, 2 gages"));
        // G-4 has 11 entries and G-1 has one; by name G-1 would come first, so this order shows
        // that the sort was kept.
        QCOMPARE(shownNames(window_->gagesModel), (QStringList{"G-4", "G-1"}));
        QVERIFY(!window_->isCounting());

        // The model is destroyed while the window is still open, and the window must then empty
        // itself.
        model_.reset();
        QTRY_COMPARE(window_->summaryLabel->text(), QStringLiteral("No entries are shown."));
        QCOMPARE(window_->usersModel->rowCount(), 0);
    }

    void oneWindowPerParent() {
        // The windows made here are children of this widget, which deletes any still left when the
        // function ends, before cleanup resets the model.
        QWidget parent;
        CountsWindow* first = showCountsWindow(&parent, model_.get(), {});
        QCOMPARE(first->parent(), &parent);
        QVERIFY(first->isVisible());
        QCOMPARE(showCountsWindow(&parent, model_.get(), {}), first);
        // Closing must delete the window, perhaps only once events run, hence the wait. From then
        // on first dangles and must not be used, not even to compare it with second, since an
        // address can be reused.
        QPointer<CountsWindow> closed = first;
        first->close();
        QTRY_VERIFY(closed.isNull());
        CountsWindow* second = showCountsWindow(&parent, model_.get(), {});
        QVERIFY(second);
        QTRY_VERIFY(!second->isCounting());
        // The new window counts the unfiltered result afresh, with the same five users.
        QCOMPARE(second->usersModel->rowCount(), 5);
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included below, after the full class
// definition.
QTEST_MAIN(TestCountsWindow)
#include "tst_counts_window.moc"
