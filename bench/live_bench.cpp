// The viewer's query refreshing a log while the sibling product writes it: a writer thread adds
// five entries and checks two in every 200 ms, putting the pages it changed over the log in
// place in shuffled order, a page or two every few milliseconds, as a database engine does.
// Meanwhile the query runs again and again, as fast as it can (Auto Refresh at its most eager).
// For each shape and size it prints the refreshes per second, the reads that met the log half
// written and were read again, failed refreshes, and the time from the end of each write to the
// first rows that show it (median and worst), beside its anchor: a full read of the same file by
// a fresh engine, in the same run. It checks that the count never went down and that the last
// result equals a fresh read of the file.
//
//   live_bench [--rows N[,N...]] [--shapes repetitive,unique] [--seconds S] [--logs DIR]
//   live_bench --abandon [--rows ...]   how long stopping a query under way takes, while the
//                                       table is read and while its rows are put in order
//   live_bench --viewer [--rows N] [--shapes S] [--seconds S]
//       the real program with Auto Refresh on over the first log named, written the same way:
//       the error dialogs it would show, whether its count of entries ever went down, the time
//       from a write to the list that shows it, and whether its last list equals a fresh read
//
// The logs are written once into DIR (default: korvel-bench-logs in the temporary folder) and
// reused while they are newer than mdbwriter; each run writes over a copy.
#include "BenchFolder.h"

#include "app/KorvelViewer.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/logdb/LogEngine.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"
#include "dialogs/ErrorDialog.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"
#include "view/MainWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kById = QStringLiteral("select * from gagecheckout order by ID DESC");
constexpr int kWriteEveryMs = 200;
constexpr int kEntriesPerWrite = 5;

struct Shape {
    const char* name;
    mdbwriter::GageOptions gage(long rows) const {
        mdbwriter::GageOptions o;
        o.seed = 7;
        o.rows = static_cast<std::uint64_t>(rows);
        if (QLatin1String(name) == QLatin1String("unique")) {
            // Nearly every serial number and user distinct.
            o.shape.serials = static_cast<std::uint64_t>(rows);
            o.shape.users = static_cast<std::uint64_t>(rows);
            o.shape.openPercent = 10;
        }
        return o;
    }
};
const Shape kShapes[] = {{"repetitive"}, {"unique"}};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The log of `shape` with `rows` entries, written with mdbwriter when missing or older than it.
QString cachedLog(const QString& dir, const Shape& shape, long rows) {
    const QString file = dir + QStringLiteral("/live-%1-%2.mdb").arg(shape.name).arg(rows);
    const QFileInfo writer(QStringLiteral(KORVEL_MDBWRITER));
    const QFileInfo info(file);
    if (info.exists() && info.lastModified() > writer.lastModified())
        return file;
    const mdbwriter::LogShape s = shape.gage(rows).shape;
    const QStringList args = {"create",      file,
                              "--rows",      QString::number(rows),
                              "--seed",      "7",
                              "--serials",   QString::number(s.serials),
                              "--users",     QString::number(s.users),
                              "--non-ascii", QString::number(s.nonAsciiPercent),
                              "--open",      QString::number(s.openPercent)};
    std::printf("writing %s ...\n", qPrintable(file));
    std::fflush(stdout);
    QProcess p;
    p.start(QStringLiteral(KORVEL_MDBWRITER), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QString();
    return file;
}

// A query on its own engine, run to its end; its rows' count, greatest ID and a digest of every
// value, and how long it took.
struct Whole {
    int rows = -1;
    qint64 greatestId = -1;
    QByteArray digest;
    double ms = 0;
};

Whole digestOf(const logdb::ResultModel& model) {
    Whole w;
    w.rows = model.rowCount();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            hash.addData(model.text(r, c).toUtf8());
    }
    w.digest = hash.result();
    const int id = model.columnNamed(QStringLiteral("ID"));
    w.greatestId = model.rowCount() > 0 ? model.value(0, id).toLongLong() : -1;
    return w;
}

Whole fullRead(const QString& file) {
    logdb::LogEngine engine(file, logdb::realSourceAccess());
    engine.connect();
    logdb::ResultModel model;
    logdb::BackgroundQuery query(&model);
    QElapsedTimer t;
    t.start();
    query.start(&engine, kById);
    query.finishWithin(-1);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    Whole w = digestOf(model);
    w.ms = ms;
    return w;
}

// One write: when it ended, and the greatest ID the log then holds.
struct Write {
    Clock::time_point end;
    qint64 greatestId = 0;
};

// Changes a shadow copy of the log with mdbwriter, then puts the pages it wrote over the log
// in place, shuffled, a page or two every few milliseconds.
class Writer {
public:
    Writer(QString log, QString shadow, mdbwriter::GageOptions options, qint64 greatestId)
        : log_(std::move(log)), shadow_(std::move(shadow)), options_(std::move(options)),
          nextId_(greatestId + 1) {}

    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<Write> writes() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    double busyMs() const { return busyMs_; }

private:
    void run() {
        std::mt19937 random(11);
        auto next = Clock::now();
        for (int generation = 0; !stop_; ++generation) {
            next += std::chrono::milliseconds(kWriteEveryMs);
            std::this_thread::sleep_until(next);
            const auto began = Clock::now();
            std::set<std::uint32_t> pages;
            mdbwriter::WriteOptions options;
            options.pageWritten = [&pages](std::uint32_t page) {
                pages.insert(page);
            };
            mdbwriter::GageOptions more = options_;
            more.rows = kEntriesPerWrite;
            more.deleted = 0;
            more.moved = 0;
            more.seed = 1000 + static_cast<std::uint64_t>(generation);
            mdbwriter::GageRowGenerator added(more);
            const mdbwriter::TableStats stats =
                mdbwriter::appendRows(shadow_.toStdString(), "GageCheckOut", added, options);
            if (generation >= 3) { // entries of three writes ago are checked in
                std::vector<mdbwriter::RowEdit> edits;
                mdbwriter::GageOptions earlier = more;
                earlier.seed = 1000 + static_cast<std::uint64_t>(generation - 3);
                for (int k = 0; k < 2; ++k) {
                    mdbwriter::RowEdit e;
                    e.id = firstIds_[static_cast<std::size_t>(generation - 3)] + k;
                    e.values = mdbwriter::gageRow(earlier, e.id);
                    e.values[3] = mdbwriter::Cell::dateTime(45000.5 + generation);
                    edits.push_back(std::move(e));
                }
                mdbwriter::editRows(shadow_.toStdString(), "GageCheckOut", edits, options);
            }
            firstIds_.push_back(nextId_);
            nextId_ = stats.lastAutoNumber + 1;
            copyPages(std::vector<std::uint32_t>(pages.begin(), pages.end()), random);
            const auto end = Clock::now();
            busyMs_ += msBetween(began, end);
            const std::lock_guard<std::mutex> lock(mutex_);
            writes_.push_back({end, stats.lastAutoNumber});
        }
    }

    void copyPages(std::vector<std::uint32_t> pages, std::mt19937& random) {
        std::shuffle(pages.begin(), pages.end(), random);
        QFile from(shadow_);
        QFile to(log_);
        if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite))
            return;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const qint64 at = static_cast<qint64>(pages[k]) * 4096;
            from.seek(at);
            const QByteArray page = from.read(4096);
            to.seek(at);
            to.write(page);
            to.flush();
            if (k % 2 == 1 && k + 1 < pages.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 3));
        }
    }

    QString log_, shadow_;
    mdbwriter::GageOptions options_;
    qint64 nextId_;
    std::vector<qint64> firstIds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
    double busyMs_ = 0;
};

// One refresh's first rows: when they came, and the greatest ID among them.
struct FirstRows {
    Clock::time_point at;
    qint64 greatestId = 0;
};

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// Prints, for each write, the time from its end to the first of `shown` that holds its newest
// entry (median and worst, beside `anchorMs`); `what` says what shows the write.
void printTimesToShow(const char* what, const std::vector<Write>& writes,
                      const std::vector<FirstRows>& shown, double anchorMs) {
    std::vector<double> latencies;
    for (const Write& w : writes) {
        for (const FirstRows& f : shown) {
            if (f.at > w.end && f.greatestId >= w.greatestId) {
                latencies.push_back(msBetween(w.end, f.at));
                break;
            }
        }
    }
    const double median = percentile(latencies, 0.5);
    const double worst = percentile(latencies, 1.0);
    std::printf("  end of a write to the %s: median %.1f ms (%.2f x full read), "
                "worst %.1f ms (%.2f x full read), over %d writes\n",
                what, median, median / anchorMs, worst, worst / anchorMs,
                static_cast<int>(latencies.size()));
}

int run(const QString& dir, const Shape& shape, long rows, int seconds) {
    const QString log = cachedLog(dir, shape, rows);
    if (log.isEmpty())
        return 1;
    const QString work = dir + QStringLiteral("/live-work.mdb");
    const QString shadow = dir + QStringLiteral("/live-shadow.mdb");
    QFile::remove(work);
    QFile::remove(shadow);
    if (!QFile::copy(log, work) || !QFile::copy(log, shadow))
        return 1;
    std::printf("%s, %ld entries (%.1f MB)\n", shape.name, rows,
                static_cast<double>(QFileInfo(work).size()) / 1048576.0);

    const Whole before = fullRead(work);
    std::printf("  full read of the same file, fresh engine (anchor): %.1f ms\n", before.ms);

    logdb::LogEngine engine(work, logdb::realSourceAccess());
    engine.connect();
    logdb::ResultModel model;
    logdb::BackgroundQuery query(&model);
    query.start(&engine, kById);
    query.finishWithin(-1);
    Writer writer(work, shadow, shape.gage(rows), before.greatestId);

    std::vector<FirstRows> firsts;
    bool awaitingFirst = false;
    int refreshes = 0, failures = 0, countDrops = 0, lastCount = model.rowCount();
    const int tornBefore = engine.tornReadCount();
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { awaitingFirst = true; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] {
        if (!awaitingFirst)
            return;
        awaitingFirst = false;
        firsts.push_back(
            {Clock::now(), model.value(0, model.columnNamed(QStringLiteral("ID"))).toLongLong()});
    });
    QEventLoop loop;
    bool running = true;
    const auto again = [&] {
        if (running)
            query.start(&engine, kById);
        else
            loop.quit();
    };
    QObject::connect(&query, &logdb::BackgroundQuery::finished, [&] {
        ++refreshes;
        if (model.rowCount() < lastCount)
            ++countDrops;
        lastCount = model.rowCount();
        again();
    });
    QObject::connect(&query, &logdb::BackgroundQuery::failed, [&](const QString& message) {
        if (++failures <= 3)
            std::printf("  refresh failed: %s\n", qPrintable(message));
        again();
    });
    const auto began = Clock::now();
    writer.start();
    query.start(&engine, kById);
    QTimer::singleShot(seconds * 1000, [&] { running = false; });
    loop.exec();
    writer.stop();
    const double elapsedS = msBetween(began, Clock::now()) / 1000.0;

    // The writer is done: the last refresh, and a fresh read of the file as it now is.
    query.start(&engine, kById);
    query.finishWithin(-1);
    const Whole last = digestOf(model);
    const Whole after = fullRead(work);
    const double anchor = (before.ms + after.ms) / 2;
    std::printf("  full read of the written file, fresh engine (anchor): %.1f ms\n", after.ms);
    std::printf("  %d writes (writer busy %.0f ms each), %d refreshes in %.1f s: %.2f "
                "refreshes/s\n",
                static_cast<int>(writer.writes().size()),
                writer.busyMs() / std::max<std::size_t>(writer.writes().size(), 1), refreshes,
                elapsedS, refreshes / elapsedS);
    std::printf("  reads that met the log half written and were read again: %d; failed "
                "refreshes: %d\n",
                engine.tornReadCount() - tornBefore, failures);
    printTimesToShow("first rows that show it", writer.writes(), firsts, anchor);
    std::printf("  count went down: %d times; last result equals a fresh read: %s (%d entries)\n",
                countDrops, last.digest == after.digest && last.rows == after.rows ? "yes" : "NO",
                last.rows);
    std::fflush(stdout);
    QFile::remove(work);
    QFile::remove(shadow);
    return failures == 0 && countDrops == 0 && last.digest == after.digest ? 0 : 2;
}

// The real program over a log that is written every 200 ms for `seconds`, with Auto Refresh
// on: what its user would see.
int viewerRun(KorvelViewer& app, const QString& dir, const Shape& shape, long rows, int seconds) {
    const QString log = cachedLog(dir, shape, rows);
    if (log.isEmpty())
        return 1;
    BenchFolder folder;
    const QString work = folder.dataFolder() + QStringLiteral("live-work.mdb");
    const QString shadow = dir + QStringLiteral("/live-shadow.mdb");
    QFile::remove(shadow);
    if (!QFile::copy(log, work) || !QFile::copy(log, shadow))
        return 1;
    {
        QFile ini(folder.dataFolder() + QStringLiteral("Korvel.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[Korvel]\r\nCheckedDatabase=" + work.toUtf8() + "\r\nAutoRefresh=1\r\n");
    }
    std::printf("viewer with Auto Refresh, %s, %ld entries (%.1f MB)\n", shape.name, rows,
                static_cast<double>(QFileInfo(work).size()) / 1048576.0);
    const Whole before = fullRead(work);
    std::printf("  full read of the same file, fresh engine (anchor): %.1f ms\n", before.ms);

    QStringList dialogs;
    const ErrorDialogs previous =
        setErrorDialogs({[&](const QString& m) { dialogs << m; },
                         [&](const QString& m) {
                             dialogs << QStringLiteral("Application Error: ") + m;
                         }});
    registerStartupObjects(app);
    Writer writer(work, shadow, shape.gage(rows), before.greatestId);
    std::vector<FirstRows> lists; // each refreshed list: when, and its newest entry
    int countDrops = 0, lastCount = -1;
    bool writing = false;
    Whole last, after;
    QObject::connect(&app, &KorvelViewer::started, &app, [&] {
        LogQuery* query = dataModule->logQuery;
        QObject::connect(query, &LogQuery::resultReady, &app, [&, query] {
            const logdb::ResultModel& model = *query->resultModel();
            if (model.rowCount() < lastCount)
                ++countDrops;
            lastCount = model.rowCount();
            lists.push_back({Clock::now(),
                             model.value(0, model.columnNamed(QStringLiteral("ID"))).toLongLong()});
        });
        writing = true;
        writer.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            writer.stop();
            writing = false;
        });
        // Once the writer has stopped and Auto Refresh has read its last write, the list is
        // compared with a fresh read and the window closes.
        auto settled = std::make_shared<QTimer>();
        settled->setInterval(50);
        QObject::connect(settled.get(), &QTimer::timeout, &app, [&, settled, query] {
            if (writing || query->isLoading() || mainWindow->autoRefreshTimer->isActive())
                return;
            settled->stop();
            last = digestOf(*query->resultModel());
            after = fullRead(work);
            mainWindow->close();
        });
        settled->start();
    });
    const auto began = Clock::now();
    const int code = app.run();
    const double elapsedS = msBetween(began, Clock::now()) / 1000.0;
    setErrorDialogs(previous);

    const double anchor = (before.ms + after.ms) / 2;
    std::printf("  full read of the written file, fresh engine (anchor): %.1f ms\n", after.ms);
    std::printf("  %d writes, %d lists shown in %.1f s\n", static_cast<int>(writer.writes().size()),
                static_cast<int>(lists.size()), elapsedS);
    printTimesToShow("list that shows it", writer.writes(), lists, anchor);
    std::printf("  error dialogs: %d; count went down: %d times; last list equals a fresh read: "
                "%s (%d entries)\n",
                static_cast<int>(dialogs.size()), countDrops,
                last.digest == after.digest && last.rows == after.rows ? "yes" : "NO", last.rows);
    for (int k = 0; k < std::min<int>(static_cast<int>(dialogs.size()), 3); ++k)
        std::printf("  dialog: %s\n", qPrintable(dialogs[k]));
    std::fflush(stdout);
    QFile::remove(shadow);
    return code == 0 && dialogs.isEmpty() && countDrops == 0 && last.digest == after.digest ? 0 : 2;
}

// How long stopping a query takes (the window closing, or another query starting) while the
// engine reads the table, and while it puts its rows in order: from stop() to the moment the
// engine thread has let go.
int abandon(const QString& dir, const Shape& shape, long rows) {
    const QString log = cachedLog(dir, shape, rows);
    if (log.isEmpty())
        return 1;
    std::printf("%s, %ld entries: stopping the query under way\n", shape.name, rows);
    logdb::LogEngine engine(log, logdb::realSourceAccess());
    engine.connect();
    logdb::ResultModel model;
    logdb::BackgroundQuery query(&model);
    const auto stopAfter = [&](const QString& text, int ms, const char* what) {
        query.start(&engine, text);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        const bool running = query.isRunning();
        const auto from = Clock::now();
        query.stop();
        std::printf("  %-44s %7.1f ms%s\n", what, msBetween(from, Clock::now()),
                    running ? "" : "  (it had ended already)");
    };
    for (int ms : {100, 400, 1000})
        stopAfter(kById, ms, qPrintable(QStringLiteral("%1 ms into the table read").arg(ms)));
    query.start(&engine, kById);
    query.finishWithin(-1);
    stopAfter(QStringLiteral("select * from gagecheckout order by GageUser ASC"), 50,
              "50 ms into a sort by GageUser");
    stopAfter(QStringLiteral("select * from gagecheckout order by SerialNumber DESC"), 50,
              "50 ms into a sort by SerialNumber");
    stopAfter(QStringLiteral("select * from gagecheckout order by CheckInTime DESC"), 20,
              "20 ms into a sort by CheckInTime");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool viewer = std::any_of(argv + 1, argv + argc,
                                    [](const char* a) { return qstrcmp(a, "--viewer") == 0; });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = viewer ? std::make_unique<KorvelViewer>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    QList<long> sizes = {100000, 1000000};
    QStringList shapes = {QStringLiteral("repetitive"), QStringLiteral("unique")};
    int seconds = 20;
    QString dir = QDir::tempPath() + QStringLiteral("/korvel-bench-logs");
    QStringList args = app->arguments();
    args.removeAll(QStringLiteral("--viewer"));
    const bool stopping = args.removeAll(QStringLiteral("--abandon")) > 0;
    for (int k = 1; k + 1 < args.size(); k += 2) {
        if (args[k] == QLatin1String("--rows")) {
            sizes.clear();
            for (const QString& n : args[k + 1].split(QLatin1Char(',')))
                sizes << n.toLong();
        } else if (args[k] == QLatin1String("--shapes")) {
            shapes = args[k + 1].split(QLatin1Char(','));
        } else if (args[k] == QLatin1String("--seconds")) {
            seconds = args[k + 1].toInt();
        } else if (args[k] == QLatin1String("--logs")) {
            dir = args[k + 1];
        }
    }
    QDir().mkpath(dir);
    if (viewer) { // the program runs once: the first log named
        for (const Shape& shape : kShapes) {
            if (shapes.contains(QLatin1String(shape.name)))
                return viewerRun(static_cast<KorvelViewer&>(*app), dir, shape, sizes.value(0),
                                 seconds);
        }
        return 1;
    }
    int status = 0;
    for (long rows : sizes) {
        for (const Shape& shape : kShapes) {
            if (!shapes.contains(QLatin1String(shape.name)))
                continue;
            status = std::max(status, stopping ? abandon(dir, shape, rows)
                                               : run(dir, shape, rows, seconds));
        }
    }
    return status;
}
