// The filters beside and under the filter box, in the real window over a fake log: the filter
// applying itself after a pause in typing, on any column, on the whole value; entries still
// out and how many gages they are; check-out days from and to; go to date; Refresh; and the
// open log's path. Each result is checked against a plain reading of the log's rows.
#include "tests/support/ViewFixture.h"

#include "data/DataModule.h"
#include "data/SettingsFile.h"
#include "data/logdb/AccessDates.h"
#include "view/CountsWindow.h"
#include "view/DateSpanText.h"
#include "view/LogGrid.h"
#include "view/MainWindow.h"
#include "view/OptionalDateEdit.h"
#include "view/PathLabel.h"
#include "view/QueryBuilder.h"
#include "view/StillOutMark.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// One entry of the test log, as written.
struct Entry {
    std::int64_t id;
    std::string serial;
    std::string user;
    double out; // days since 1899-12-30
    double in;  // 0: still out
};

// 300 entries over about 75 days from 2024-01-01 (45292): 12 gages, 5 users, one in three
// still out, a few users with non-ASCII names.
std::vector<Entry> testEntries() {
    static const char* const users[] = {"alice", "Łukasz", "bob", "carol", "Łucja"};
    std::vector<Entry> entries;
    for (int n = 1; n <= 300; ++n) {
        const double out = 45292 + n / 4.0 + 0.3;
        entries.push_back({n, "SN-" + std::to_string(n * 7 % 12), users[n * 3 % 5], out,
                           n % 3 == 0 ? 0.0 : out + (n % 11) + 0.2});
    }
    return entries;
}

std::unique_ptr<fake::File> logOf(const std::vector<Entry>& entries) {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    for (const Entry& e : entries)
        table.rows.push_back(fake::logRow(e.serial, e.user, e.out, e.in, e.id % 50, e.id));
    file->tables.push_back(std::move(table));
    return file;
}

// Linear days of the start of a day.
double dayNumber(const QDate& day) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(day));
}

} // namespace

class TestFilterRow : public QObject {
    Q_OBJECT

    std::vector<Entry> entries = testEntries();
    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<fake::File> log;
    std::unique_ptr<RunningViewer> viewer;
    DataModule* module = nullptr;
    MainWindow* window = nullptr;
    QStringList errors;
    int opens = 0;

    QString sql() const { return module->logQuery->sql(); }
    bool idle() const {
        return !window->sortTimer->isActive() && !window->liveFilterTimer->isActive() &&
               !module->logQuery->isLoading();
    }
    // The Log IDs shown, top to bottom.
    QList<qint64> shownIds() const {
        QList<qint64> ids;
        for (int row = 1; row < window->grid->rowCount(); ++row)
            ids << window->grid->cells(5, row).toLongLong();
        return ids;
    }
    // The Log IDs of the entries `keep` accepts, newest first.
    template <class Keep> QList<qint64> idsWhere(Keep keep) const {
        QList<qint64> ids;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (keep(*it))
                ids << it->id;
        return ids;
    }
    QString status() const { return window->statusLabel->text(); }

private slots:
    void init() {
        errors.clear();
        opens = 0;
        folder = std::make_unique<TempDataFolder>();
        log = logOf(entries);
        folder->createDatabaseFile();
        viewer = std::make_unique<RunningViewer>(
            errors, [this](DataModule& m) { m.logConnection->setSourceAccess(log->access()); });
        module = viewer->module();
        window = viewer->window();
        connect(module->logQuery, &LogQuery::activeChanged, this, [this](bool active) {
            if (active)
                ++opens;
        });
    }
    void cleanup() {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        window = nullptr;
        module = nullptr;
        viewer.reset();
        log.reset();
        folder.reset();
    }

    // Typing filters once the typing pauses: one query for the whole word, none per key.
    void typingFiltersAfterAPause() {
        window->filterFieldBox->setCurrentIndex(1); // GageUser
        QTest::keyClicks(window->filterEdit, QStringLiteral("bo"));
        QVERIFY(window->liveFilterTimer->isActive());
        QCOMPARE(opens, 0);
        QTRY_VERIFY(idle());
        QCOMPARE(opens, 1);
        QCOMPARE(sql(),
                 QStringLiteral(
                     "select * from gagecheckout where GageUser LIKE '%bo%' order by ID DESC"));
        QCOMPARE(shownIds(), idsWhere([](const Entry& e) { return e.user == "bob"; }));
        // Emptying the box shows the whole log again, also when Enter comes before the pause
        // has passed.
        window->filterEdit->clear();
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(window->grid->rowCount() - 1, int(entries.size()));
        QCOMPARE(opens, 2);
    }

    // The filter on each column, contains and whole value, against a reading of the rows.
    void filterOnAnyColumn_data() {
        QTest::addColumn<int>("field"); // the drop-down's item
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("status"); // the start of the status line
        QTest::newRow("a user, whole value") << 1 << "Łucja" << true << "";
        QTest::newRow("users containing Łu") << 1 << "łu" << false << "";
        QTest::newRow("a serial number, whole") << 0 << "SN-1" << true << "";
        QTest::newRow("a serial number, part") << 0 << "SN-1" << false << "";
        QTest::newRow("a Log ID, part") << 5 << "12" << false << "";
        QTest::newRow("a Log ID, whole") << 5 << "12" << true << "";
        QTest::newRow("a GageID, whole") << 4 << "7" << true << "";
        QTest::newRow("a check-out day") << 2 << "2024-01-10" << false << "";
        QTest::newRow("a check-in month") << 3 << "2024-02" << false << "";
        QTest::newRow("not a date")
            << 2 << "Kim" << false << "No entries with CheckOutTime on \"Kim\": not a date";
        QTest::newRow("nothing with it")
            << 1 << "Zoë" << false << "No entries with GageUser containing \"Zoë\"";
    }
    void filterOnAnyColumn() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(QString, status);
        window->filterFieldBox->setCurrentIndex(field);
        window->wholeValueBox->setChecked(whole);
        window->filterEdit->setText(text);
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());

        const std::string want = text.toStdString();
        const QString folded = text.toCaseFolded();
        const auto matches = [&](const std::string& value) {
            const QString v = QString::fromStdString(value);
            return whole ? v.compare(text, Qt::CaseInsensitive) == 0
                         : v.toCaseFolded().contains(folded);
        };
        const auto onDay = [&](double at) {
            const std::optional<DateSpan> span = parseDateSpan(text);
            if (!span || at == 0)
                return false;
            return at >= dayNumber(span->first.date()) && at < dayNumber(span->end.date());
        };
        const QList<qint64> expected = idsWhere([&](const Entry& e) {
            switch (field) {
            case 0:
                return matches(e.serial);
            case 1:
                return matches(e.user);
            case 2:
                return onDay(e.out);
            case 3:
                return onDay(e.in);
            case 4:
                return matches(std::to_string(e.id % 50));
            default:
                return matches(std::to_string(e.id));
            }
        });
        QCOMPARE(shownIds(), expected);
        if (!status.isEmpty())
            QVERIFY2(this->status().startsWith(status), qPrintable(this->status()));
        else
            QVERIFY2(!expected.isEmpty(), "a case that shows entries");
    }

    // Still out: the entries not checked in, and how many different gages they are.
    void stillOutCountsTheGagesOut() {
        window->stillOutBox->setChecked(true);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(),
                 QStringLiteral(
                     "select * from gagecheckout where CheckInTime IS NULL order by ID DESC"));
        QCOMPARE(shownIds(), idsWhere([](const Entry& e) { return e.in == 0; }));
        std::set<std::string> gages;
        for (const Entry& e : entries)
            if (e.in == 0)
                gages.insert(e.serial);
        const QString gagesOut = QStringLiteral("%1 gages out").arg(gages.size());
        QVERIFY2(status().contains(gagesOut), qPrintable(status()));
        QVERIFY2(status().contains(QLatin1String("still out")), qPrintable(status()));

        // A header click keeps the filter; unticked, every entry comes back.
        window->stillOutBox->setChecked(false);
        QTRY_VERIFY(idle());
        QCOMPARE(window->grid->rowCount() - 1, int(entries.size()));
        QVERIFY(!status().contains(QLatin1String("gages out")));
    }

    // The filters combine: a user's entries still out, checked out within some days.
    void filtersCombine() {
        const QDate from(2024, 1, 20), to(2024, 2, 10);
        window->filterFieldBox->setCurrentIndex(1);
        window->filterEdit->setText(QStringLiteral("Łu"));
        window->stillOutBox->setChecked(true);
        window->fromDateEdit->setOptionalDate(from);
        window->toDateEdit->setOptionalDate(to);
        QTRY_VERIFY(idle());
        const QList<qint64> expected = idsWhere([&](const Entry& e) {
            return QString::fromStdString(e.user).startsWith(QStringLiteral("Łu")) && e.in == 0 &&
                   e.out >= dayNumber(from) && e.out < dayNumber(to) + 1;
        });
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shownIds(), expected);
        // Dates as the grid shows them.
        const QString format = logdb::dateFormat(QLocale());
        QVERIFY2(status().contains(
                     QStringLiteral("GageUser containing \"Łu\", still out, "
                                    "checked out from %1 to %2")
                         .arg(QLocale().toString(from, format), QLocale().toString(to, format))),
                 qPrintable(status()));

        // The date boxes alone, one bound at a time; Delete empties a box.
        window->filterEdit->clear();
        window->stillOutBox->setChecked(false);
        QTRY_VERIFY(idle());
        window->toDateEdit->setFocus();
        window->toDateEdit->selectAll();
        QTest::keyClick(window->toDateEdit, Qt::Key_Delete);
        QVERIFY(!window->toDateEdit->optionalDate().isValid());
        QTRY_VERIFY(idle());
        QCOMPARE(shownIds(), idsWhere([&](const Entry& e) { return e.out >= dayNumber(from); }));
    }

    // Days out: hidden until the header's menu shows it; then it sorts like the others, reads
    // against the window's clock, and its place is stored under a key of its own while
    // "ColumnStates" keeps the six columns of the log's fields.
    void daysOutColumn() {
        LogGrid* grid = window->grid;
        const int days = kDaysOutGridColumn;
        QVERIFY(grid->isColumnHidden(days));
        QCOMPARE(grid->cells(days, 0), QStringLiteral("Days out"));
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
        window->clock = [now] {
            return now;
        };
        QVERIFY(grid->setColumnShown(days, true));

        // The engine orders at its own now (today); the entries still out since 2024 come
        // last at any now after June 2024. Ties keep the log's order in both directions.
        const double today = logdb::linearFromDateTime(QDateTime::currentDateTime());
        const auto daysOf = [](const Entry& e, double at) {
            return (e.in ? e.in : at) - e.out;
        };
        const auto sortedBy = [&](bool descending) {
            std::vector<Entry> sorted = entries;
            std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry& a, const Entry& b) {
                return descending ? daysOf(a, today) > daysOf(b, today)
                                  : daysOf(a, today) < daysOf(b, today);
            });
            return sorted;
        };
        const auto idsOf = [](const std::vector<Entry>& sorted) {
            QList<qint64> ids;
            for (const Entry& e : sorted)
                ids << e.id;
            return ids;
        };
        emit grid->horizontalHeader()->sectionClicked(days);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by DaysOut ASC"));
        QCOMPARE(shownIds(), idsOf(sortedBy(false)));
        emit grid->horizontalHeader()->sectionClicked(days);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by DaysOut DESC"));
        const std::vector<Entry> longestFirst = sortedBy(true);
        QCOMPARE(shownIds(), idsOf(longestFirst));
        // The cells: tenths of a day, against the window's clock.
        const double at = logdb::linearFromDateTime(now);
        for (const int row : {1, 2, 150, 300}) {
            const Entry& e = longestFirst[static_cast<std::size_t>(row - 1)];
            QCOMPARE(grid->cells(days, row),
                     QLocale().toString(std::floor(daysOf(e, at) * 10) / 10, 'f', 1));
        }

        // Moved to the front: its state is kept apart.
        grid->moveColumn(days, 0);
        grid->setColumnWidth(days, 95);
        QVERIFY(window->close());
        QVERIFY(folder->storedColumnStates().startsWith(QStringLiteral("6#")));
        QFile ini(folder->settingsFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY2(ini.readAll().contains("DaysOutColumn=95#0#1"),
                 qPrintable(folder->settingsFile()));
    }

    // Go to date selects the first entry, in the order shown, checked out on that day.
    void goToDate() {
        const QDate day(2024, 1, 30);
        window->goToDateEdit->setDate(day);
        QTest::mouseClick(window->goToDateButton, Qt::LeftButton);
        const QList<qint64> onDay = idsWhere(
            [&](const Entry& e) { return e.out >= dayNumber(day) && e.out < dayNumber(day) + 1; });
        QVERIFY(!onDay.isEmpty());
        const QModelIndexList selected = window->grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(window->grid->cells(5, selected.first().row() + 1).toLongLong(), onDay.first());
        QCOMPARE(window->grid->verticalScrollBar()->value(), selected.first().row());

        // A day without entries says so and leaves the selection.
        window->goToDateEdit->setDate(QDate(2023, 5, 1));
        QTest::mouseClick(window->goToDateButton, Qt::LeftButton);
        QCOMPARE(window->grid->selectionModel()->selectedRows(), selected);
        QVERIFY2(status().contains(
                     QStringLiteral("None of these entries was checked out on %1")
                         .arg(QLocale().toString(QDate(2023, 5, 1), logdb::dateFormat(QLocale())))),
                 qPrintable(status()));
    }

    // Refresh shows the whole log: the boxes that narrow it are emptied with it.
    void refreshShowsTheWholeLog() {
        window->stillOutBox->setChecked(true);
        window->fromDateEdit->setOptionalDate(QDate(2024, 2, 1));
        QTRY_VERIFY(idle());
        QVERIFY(window->grid->rowCount() - 1 < int(entries.size()));
        window->refresh();
        QTRY_VERIFY(idle());
        QCOMPARE(window->grid->rowCount() - 1, int(entries.size()));
        QVERIFY(!window->stillOutBox->isChecked());
        QVERIFY(!window->fromDateEdit->optionalDate().isValid());
        QVERIFY(!window->liveFilterTimer->isActive());
    }

    // The counts window opens from the window's command; a user or gage picked in it filters
    // the grid to that exact value.
    void countsFilterToOneValue() {
        auto* countsAction = window->findChild<QAction*>(QStringLiteral("countsAction"));
        QVERIFY(countsAction);
        countsAction->trigger();
        QVERIFY(window->findChild<CountsWindow*>());

        window->filterTo(QStringLiteral("SerialNumber"), QStringLiteral("SN-1"));
        QTRY_VERIFY(idle());
        QCOMPARE(shownIds(), idsWhere([](const Entry& e) { return e.serial == "SN-1"; }));
        QVERIFY(window->wholeValueBox->isChecked());
        QCOMPARE(window->filterFieldBox->currentData().toString(), QStringLiteral("SerialNumber"));
        window->filterTo(QStringLiteral("GageUser"), QStringLiteral("Łucja"));
        QTRY_VERIFY(idle());
        QCOMPARE(shownIds(), idsWhere([](const Entry& e) { return e.user == "Łucja"; }));
    }

    // An entry still out shows how long it has been out in its empty check-in cell, and an
    // alert once that passes the limit in the settings, read again as the window comes back.
    void stillOutEntriesShowTheirTimeOut() {
        const QDateTime now(QDate(2024, 2, 15), QTime(12, 0));
        window->clock = [now] {
            return now;
        };
        writeOverdueDays(20);
        window->updateTimesOut();
        const double nowDays = dayNumber(now.date()) + 0.5;
        int open = 0, overdue = 0;
        for (int row = 1; row < window->grid->rowCount(); ++row) {
            const qint64 id = window->grid->cells(5, row).toLongLong();
            const Entry& e = entries[static_cast<std::size_t>(id - 1)];
            bool alert = false;
            const QString mark = window->grid->nullMarkOf(3, row, alert);
            if (e.in != 0) {
                QCOMPARE(window->grid->cells(3, row).isEmpty(), false);
                continue;
            }
            ++open;
            overdue += alert ? 1 : 0;
            QCOMPARE(alert, nowDays - e.out > 20);
            QCOMPARE(mark, stillOutMark(e.out, nowDays, 20).text);
        }
        QVERIFY(open > 0 && overdue > 0 && overdue < open);
        // Other columns keep the plain mark.
        bool alert = true;
        QCOMPARE(window->grid->nullMarkOf(1, 1, alert), LogGrid::nullMark());
        QVERIFY(!alert);
    }

    void showsTheOpenLogsPath() {
        QCOMPARE(window->logPathLabel->text(), QDir::toNativeSeparators(folder->databaseFile()));
        QCOMPARE(window->logPathLabel->toolTip(), window->logPathLabel->text());
        window->resize(400, 400);
        const QString shown = window->logPathLabel->shownText();
        QVERIFY2(shown.size() < window->logPathLabel->text().size() &&
                     shown.endsWith(QDir::toNativeSeparators(QStringLiteral("/checkedout.mdb"))) &&
                     shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        // Narrower than the file's name: its end is left out.
        const QFontMetrics metrics = window->logPathLabel->fontMetrics();
        const QString name = elidedPath(QStringLiteral("/a/b/checkedout.mdb"), metrics,
                                        metrics.horizontalAdvance(QStringLiteral("checked")));
        QVERIFY2(name.startsWith(QLatin1String("check")) && name.endsWith(QChar(0x2026)),
                 qPrintable(name));
    }
};

QTEST_MAIN(TestFilterRow)
#include "tst_filter_row.moc"
