// The viewer as its user meets it, on a generated log of 1,000,000 entries: the real program
// (data module, main window, engine thread) started on a virtual screen, then driven as a user
// would drive it. It prints the time from the start to the window shown, to the first rows and
// to the last one, and the longest stall of the event loop (the largest gap between two ticks
// of a 1 ms timer) while the log loads, during a sort by each column (twice: the first sort of
// a column computes its order), a filter, scrolling, a Refresh, an export and the counts window
// (opened until its counts show: users and gages of every entry). Each figure is
// given in ms, against the limits the window must keep (100 ms while rows are counted, 200 ms
// for a sort), and as a ratio to an anchor measured in the same run: sorting 1,000,000 random
// 64-bit numbers with std::sort, which tells how fast this machine is right now.
//
//   viewer_bench                  1,000,000 entries in a generated log
//   viewer_bench --rows N         N entries
//   viewer_bench --log FILE.mdb   an existing log
//   viewer_bench --close-while-loading [--rows N | --log FILE.mdb]
//                                 closes the window a fifth of a second after it shows, while
//                                 the log still loads, and prints how long the program then
//                                 takes to end (its window, data module and engine thread gone)
#include "BenchFolder.h"

#include "app/KorvelViewer.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/identity/PlatformServices.h"
#include "data/query/EntryCounts.h"
#include "data/query/ResultModel.h"
#include "view/CountsWindow.h"
#include "view/GridCopyExport.h"
#include "view/MainWindow.h"
#include "view/OptionalDateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

QElapsedTimer sinceStart;
double anchorMs = 1;

double nowMs() {
    return static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
}

double sortAnchorMs() {
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> numbers(1'000'000);
    for (auto& n : numbers)
        n = random();
    QElapsedTimer clock;
    clock.start();
    std::sort(numbers.begin(), numbers.end());
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The longest gap between two ticks of a 1 ms timer since the last reset.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const double now = nowMs();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }
    void reset() {
        last_ = nowMs();
        longest_ = 0;
    }
    double longest() const { return std::max(longest_, nowMs() - last_); }

private:
    QTimer timer_;
    double last_ = 0;
    double longest_ = 0;
};

void line(const char* what, double ms, double limitMs) {
    if (limitMs > 0)
        std::printf("  %-34s %9.1f ms  %6.2f x anchor  (limit %3.0f ms: %s)\n", what, ms,
                    ms / anchorMs, limitMs, ms <= limitMs ? "kept" : "EXCEEDED");
    else
        std::printf("  %-34s %9.1f ms  %6.2f x anchor\n", what, ms, ms / anchorMs);
    std::fflush(stdout);
}

// Runs the steps one after the other, each once the previous one's condition holds.
class Script : public QObject {
public:
    using Step = std::function<void()>;
    using Until = std::function<bool()>;
    void add(Step step, Until until = {}) { steps_.push_back({std::move(step), std::move(until)}); }
    void run() {
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    void next() {
        if (index_ >= steps_.size())
            return;
        auto& [step, until] = steps_[index_++];
        step();
        wait(until);
    }
    void wait(const Until& until) {
        if (!until || until()) {
            QTimer::singleShot(0, this, [this] { next(); });
            return;
        }
        QTimer::singleShot(2, this, [this, until] { wait(until); });
    }
    std::vector<std::pair<Step, Until>> steps_;
    std::size_t index_ = 0;
};

bool queryIdle() {
    LogQuery* query = dataModule->logQuery;
    return !mainWindow->sortTimer->isActive() && !mainWindow->liveFilterTimer->isActive() &&
           !query->isLoading();
}

} // namespace

int main(int argc, char** argv) {
    int rows = 1'000'000;
    QString log;
    bool closeWhileLoading = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--close-while-loading") == 0)
            closeWhileLoading = true;
        else if (i + 1 >= argc)
            break;
        else if (qstrcmp(argv[i], "--rows") == 0)
            rows = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--log") == 0)
            log = QString::fromLocal8Bit(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    BenchFolder folder;
    QTemporaryDir work;
    if (log.isEmpty()) {
        log = work.filePath(QStringLiteral("bench.mdb"));
        const int code = QProcess::execute(QStringLiteral(KORVEL_MDBWRITER),
                                           {QStringLiteral("create"), log, QStringLiteral("--rows"),
                                            QString::number(rows), QStringLiteral("--seed"),
                                            QStringLiteral("1")});
        if (code != 0) {
            std::fprintf(stderr, "viewer_bench: mdbwriter failed\n");
            return 1;
        }
    }
    {
        QFile ini(folder.dataFolder() + QStringLiteral("Korvel.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[Korvel]\r\nCheckedDatabase=" + QFileInfo(log).absoluteFilePath().toUtf8() +
                  "\r\n");
    }
    anchorMs = sortAnchorMs();
    std::printf("viewer_bench: %s (%lld bytes)\n", qPrintable(log),
                static_cast<long long>(QFileInfo(log).size()));
    std::printf("  %-34s %9.1f ms\n", "anchor: std::sort of 1,000,000", anchorMs);

    sinceStart.start();
    auto viewer = std::make_unique<KorvelViewer>(argc, argv);
    KorvelViewer& app = *viewer;
    registerStartupObjects(app);
    StallMeter stall;
    Script script;
    double shownMs = 0, firstRowsMs = -1;
    QObject::connect(&app, &KorvelViewer::started, &app, [&] {
        shownMs = nowMs();
        stall.reset();
        logdb::ResultModel* model = dataModule->logQuery->resultModel();
        if (model->rowCount() > 0)
            firstRowsMs = shownMs;
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &app, [&] {
            if (firstRowsMs < 0)
                firstRowsMs = nowMs();
        });
        script.run();
    });

    double mark = 0;
    auto begin = [&] {
        stall.reset();
        mark = nowMs();
    };
    double closedAtMs = -1;
    bool closedWhileLoading = false;
    if (closeWhileLoading) {
        script.add([] {}, [&] { return nowMs() - shownMs > 200 || queryIdle(); });
        script.add([&] {
            closedWhileLoading = !queryIdle();
            closedAtMs = nowMs();
            mainWindow->close();
        });
        const int code = app.run();
        viewer.reset();
        std::printf("  %-34s %9.1f ms (%s)\n", "closed to program ended", nowMs() - closedAtMs,
                    closedWhileLoading ? "closed while the log loaded" : "the log had loaded");
        return code;
    }
    script.add([] {}, [] { return queryIdle(); });
    script.add([&] {
        line("start to window shown", shownMs, 0);
        line("start to first rows", firstRowsMs, 0);
        line("start to all rows", nowMs(), 0);
        std::printf("  entries: %d\n", dataModule->logQuery->resultModel()->rowCount());
        line("longest stall while loading", stall.longest(), 100);
    });
    // Days out before Log ID, so that the filters below run in the order of ID, as users
    // mostly have it.
    for (const int column : {0, 1, 2, 3, 4, kDaysOutGridColumn, 5}) {
        for (int click = 0; click < 2; ++click) {
            script.add(
                [&, column] {
                    begin();
                    emit mainWindow->grid->horizontalHeader()->sectionClicked(column);
                },
                [] { return queryIdle(); });
            script.add([&, column, click] {
                const QByteArray what = QByteArray("sort by ") +
                                        logColumnFields()[column].toLatin1() +
                                        (click == 0 ? " (first)" : " (again)");
                std::printf("  %-34s %9.1f ms until the last row\n", what.constData(),
                            nowMs() - mark);
                line("    longest stall", stall.longest(), 200);
            });
        }
    }
    script.add(
        [&] {
            begin();
            mainWindow->filterFieldBox->setCurrentIndex(1);
            mainWindow->filterEdit->setText(QStringLiteral("Kim"));
            mainWindow->applyFilter();
        },
        [] { return queryIdle(); });
    script.add(
        [&] {
            std::printf("  %-34s %9.1f ms, %s\n", "filter GageUser \"Kim\"", nowMs() - mark,
                        qPrintable(mainWindow->statusLabel->text()));
            line("    longest stall", stall.longest(), 100);
            begin();
            mainWindow->clearFilter();
        },
        [] { return queryIdle(); });
    script.add(
        [&] {
            std::printf("  %-34s %9.1f ms\n", "clear filter", nowMs() - mark);
            line("    longest stall", stall.longest(), 100);
        },
        [] { return queryIdle(); });
    // The filters beyond the text box, each timed from the last key or click to its answer.
    const auto filterStep = [&](const char* what, std::function<void()> act) {
        script.add(
            [&, act] {
                act();
                begin();
            },
            [] { return queryIdle(); });
        script.add([&, what] {
            std::printf("  %-34s %9.1f ms, %s\n", what, nowMs() - mark,
                        qPrintable(mainWindow->statusLabel->text()));
            line("    longest stall", stall.longest(), 100);
        });
    };
    filterStep("typed \"Kim\" (GageUser), no Enter", [] {
        mainWindow->filterFieldBox->setCurrentIndex(1);
        for (const char* typed : {"K", "Ki", "Kim"})
            mainWindow->filterEdit->setText(QString::fromLatin1(typed));
    });
    filterStep("whole value \"Kim\"", [] { mainWindow->wholeValueBox->setChecked(true); });
    filterStep("still out (with Kim)", [] { mainWindow->stillOutBox->setChecked(true); });
    filterStep("typed \"\" (still out alone)", [] { mainWindow->filterEdit->clear(); });
    filterStep("check-out days from, to", [] {
        mainWindow->fromDateEdit->setOptionalDate(QDate(2021, 1, 1));
        mainWindow->toDateEdit->setOptionalDate(QDate(2022, 6, 30));
    });
    filterStep("still out off, days kept", [] { mainWindow->stillOutBox->setChecked(false); });
    filterStep("days cleared", [] {
        mainWindow->fromDateEdit->clearDate();
        mainWindow->toDateEdit->clearDate();
        mainWindow->wholeValueBox->setChecked(false);
    });
    filterStep("typed \"12\" (GageID)", [] {
        mainWindow->filterFieldBox->setCurrentIndex(4);
        mainWindow->filterEdit->setText(QStringLiteral("12"));
    });
    filterStep("typed \"2022-03\" (CheckOutTime)", [] {
        mainWindow->filterFieldBox->setCurrentIndex(2);
        mainWindow->filterEdit->setText(QStringLiteral("2022-03"));
    });
    filterStep("typed \"4321\" (Log ID)", [] {
        mainWindow->filterFieldBox->setCurrentIndex(5);
        mainWindow->filterEdit->setText(QStringLiteral("4321"));
    });
    script.add(
        [&] {
            mainWindow->filterFieldBox->setCurrentIndex(0);
            mainWindow->clearFilter();
        },
        [] { return queryIdle(); });
    script.add(
        [&] {
            // Go to date, on the whole log newest first: a day near the oldest entries.
            begin();
            mainWindow->goToDateEdit->setDate(QDate(2020, 1, 15));
            mainWindow->goToDate();
            std::printf("  %-34s %9.1f ms, %s\n", "go to date", nowMs() - mark,
                        qPrintable(mainWindow->statusLabel->text()));
            line("    longest stall", stall.longest(), 100);
            // Scrolling: jumps to random places, each painted at once.
            LogGrid* grid = mainWindow->grid;
            QScrollBar* bar = grid->verticalScrollBar();
            std::mt19937 random(7);
            double longest = 0, total = 0;
            const int jumps = 400;
            begin();
            for (int i = 0; i < jumps; ++i) {
                const double start = nowMs();
                bar->setValue(
                    static_cast<int>(random() % static_cast<unsigned>(bar->maximum() + 1)));
                grid->viewport()->repaint();
                const double took = nowMs() - start;
                longest = std::max(longest, took);
                total += took;
            }
            const int onScreen =
                grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
            std::printf("  scrolling: %d jumps over %d rows, %d rows on screen\n", jumps,
                        bar->maximum() + 1, onScreen);
            line("    mean per jump (read + paint)", total / jumps, 0);
            line("    longest jump", longest, 100);
            // Refresh from deep in the list, the selected entry kept.
            grid->selectRow(grid->model()->rowCount() / 2);
            begin();
            mainWindow->refresh();
        },
        [] { return queryIdle(); });
    script.add([&] {
        std::printf("  %-34s %9.1f ms\n", "Refresh", nowMs() - mark);
        line("    longest stall", stall.longest(), 200);
        GridCopyExport* exporter = mainWindowCopyExport();
        if (!exporter)
            return;
        const QString csv = QDir::temp().filePath(QStringLiteral("viewer_bench.csv"));
        begin();
        exporter->exportShownEntriesTo(csv);
        std::printf("  %-34s %9.1f ms, %lld bytes\n", "export to CSV", nowMs() - mark,
                    static_cast<long long>(QFileInfo(csv).size()));
        line("    longest stall", stall.longest(), 100);
        QFile::remove(csv);
    });
    // The counts window, from the click that opens it to its counts shown.
    QPointer<CountsWindow> counts;
    double countedMs = 0;
    script.add(
        [&] {
            begin();
            counts = showCountsWindow(mainWindow, dataModule->logQuery->resultModel(), FilterTo());
            QObject::connect(counts, &CountsWindow::countsShown, &app,
                             [&] { countedMs = nowMs(); });
        },
        [&] { return counts && !counts->isCounting(); });
    script.add([&] {
        std::printf("  counts window: %s\n", qPrintable(counts->summaryLabel->text()));
        line("    opened to the counts shown", countedMs - mark, 200);
        line("    longest stall", stall.longest(), 100);
        counts->close();
        // The counting alone, here on this thread.
        QElapsedTimer clock;
        clock.start();
        const logdb::EntryCounts alone =
            logdb::countEntries(dataModule->logQuery->resultModel()->snapshot(), 45000);
        line("    counting alone", static_cast<double>(clock.nsecsElapsed()) / 1e6, 200);
        if (alone.entries != dataModule->logQuery->resultModel()->rowCount())
            std::printf("  counts: %lld entries counted, not all\n",
                        static_cast<long long>(alone.entries));
    });
    script.add([&] { mainWindow->close(); });
    return app.run();
}
