// The check-out log engine on generated logs of two shapes, a repetitive one (400 serial
// numbers, 20 users) and a near-unique one (a new serial number on most entries, 51 users, a
// quarter of them with non-ASCII names, 10% of the entries not checked in), at 100,000 and
// 1,000,000 entries (and 10,000,000 with --rows). Every figure is printed beside its anchor
// measured in the same run: mdb-export of the same file for reading and opening, and the sqlite3
// program running the same query text on the same rows held in memory (dates as REAL, texts COLLATE
// NOCASE, `.timer on`, rows sent to /dev/null) for re-sorting and filtering. The memory figure is
// the whole process's peak (VmHWM) once the first result is wholly in the result model, as the
// viewer holds it, over the file's size. Run as root, the whole log is also loaded with the file
// out of the page cache, beside `cat` of the file, cold too. A summary at the end gives every
// target with its ratio and whether it holds.
//
//   logdb_bench [--rows N[,N...]] [--shapes repetitive,unique] [--logs DIR]
//   logdb_bench --profile-open LOG [TIMES]   loads LOG again and again, for a profiler
//   logdb_bench --profile-queries LOG TEXT... each query text run twice on LOG, timed to its
//                                          last row
//   logdb_bench --profile-refresh LOG [TIMES]   adds 5 entries and refreshes, again and again
//
// The logs are written once into DIR (default: korvel-bench-logs in the temporary folder) and
// reused while they are newer than mdbwriter. Each shape and size runs in a process of its own,
// so that each memory figure is its own.
#include "data/DataModule.h"
#include "data/jet/JetReader.h"
#include "data/logdb/LogEngine.h"
#include "data/logdb/SqliteHandles.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

const QString kResortUser = QStringLiteral("select * from gagecheckout  order by GageUser ASC");
const QString kResortSerial =
    QStringLiteral("select * from gagecheckout  order by SerialNumber ASC");
const QString kFilter =
    QStringLiteral("select * from gagecheckout where GageUser LIKE '%an%' order by ID DESC");

struct Shape {
    const char* name;
    // The writer's options for a log of `rows` entries (seed 7).
    mdbwriter::GageOptions gage(long rows) const {
        mdbwriter::GageOptions o;
        o.seed = 7;
        o.rows = static_cast<std::uint64_t>(rows);
        if (QLatin1String(name) == QLatin1String("unique")) {
            o.shape.serials = static_cast<std::uint64_t>(rows);
            o.shape.users = 51;
            o.shape.nonAsciiPercent = 25;
            o.shape.openPercent = 10;
        }
        return o;
    }
    QStringList options(long rows) const {
        const mdbwriter::LogShape s = gage(rows).shape;
        return {"--serials",   QString::number(s.serials),
                "--users",     QString::number(s.users),
                "--non-ascii", QString::number(s.nonAsciiPercent),
                "--open",      QString::number(s.openPercent)};
    }
    static const Shape* named(const QString& name);
};
const Shape kShapes[] = {{"repetitive"}, {"unique"}};

const Shape* Shape::named(const QString& name) {
    for (const Shape& s : kShapes)
        if (name == QLatin1String(s.name))
            return &s;
    return &kShapes[0];
}

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A time as the wall clock saw it and as the processor spent it. On a machine that others
// share, the processor time of a step and of its anchor compare more fairly than wall times.
struct Span {
    double wall = -1, cpu = -1; // ms
};

double cpuMsOf(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        wall_.start();
        cpu_ = cpuMsOf(RUSAGE_SELF);
    }
    Span lap() const { return {ms(wall_), cpuMsOf(RUSAGE_SELF) - cpu_}; }

private:
    QElapsedTimer wall_;
    double cpu_ = 0;
};

// Resident and peak resident memory of this process now, in MB.
void memoryMb(double& now, double& peak) {
    now = peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    if (peak == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}

// Time of an external program, its output thrown away; negative when it cannot run.
Span runTimed(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const double cpu = cpuMsOf(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return {ms(t), cpuMsOf(RUSAGE_CHILDREN) - cpu};
}

// The sqlite3 program's own time for `query` on the rows of `plain` restored into memory.
Span sqlite3Time(const QString& plain, const QString& query) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {"-batch", ":memory:"});
    if (!p.waitForStarted(10000))
        return {};
    p.write(QStringLiteral(".restore '%1'\n.timer on\n.output /dev/null\n%2;\n")
                .arg(plain, query)
                .toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    const QRegularExpression timer(
        QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    Span total{0, 0};
    auto it = timer.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        total.wall += m.captured(1).toDouble() * 1000.0;
        total.cpu += (m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000.0;
    }
    return total.wall > 0 ? total : Span{};
}

// Every row of the table through our reader, each value touched.
class SumVisitor : public jet::RowVisitor {
public:
    bool row(const jet::Value* values, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i)
            sum += static_cast<std::uint64_t>(values[i].i) + values[i].text.size();
        ++rows;
        return true;
    }
    std::uint64_t rows = 0, sum = 0;
};

// The same rows as a plain SQLite file for the sqlite3 program: dates as REAL (the engine's
// linear days), texts COLLATE NOCASE.
bool writePlainCopy(logdb::LogEngine& engine, const QString& target) {
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    sqlite3* raw = nullptr;
    sqlite3_open(temp.toUtf8().constData(), &raw);
    logdb::DbHandle db(raw);
    sqlite3_exec(raw,
                 "PRAGMA journal_mode=OFF; BEGIN; CREATE TABLE GageCheckOut (SerialNumber TEXT "
                 "COLLATE NOCASE, GageUser TEXT COLLATE NOCASE, CheckOutTime REAL, CheckInTime "
                 "REAL, GageID INTEGER, ID INTEGER PRIMARY KEY)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO GageCheckOut VALUES (?,?,?,?,?,?)", -1, &ins, nullptr);
    logdb::Statement insert(ins);
    logdb::Statement rows = engine.prepare(QStringLiteral("select * from gagecheckout"));
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_value(ins, c + 1, sqlite3_column_value(rows.get(), c));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    const bool ok = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    db.reset();
    return ok && QFile::rename(temp, target);
}

// Prints a figure, and a line for the parent's summary: "@ key wall cpu".
void figure(const char* key, const char* what, Span value, Span anchor = {},
            const char* anchorName = nullptr) {
    std::printf("  %-44s %9.1f ms (cpu %9.1f)", what, value.wall, value.cpu);
    if (anchor.wall > 0 && anchor.cpu > 0)
        std::printf("  %.3f x %s (wall %.3f)", value.cpu / anchor.cpu, anchorName,
                    value.wall / anchor.wall);
    std::printf("\n@ %s %.4f %.4f\n", key, value.wall, value.cpu);
    std::fflush(stdout);
}

// The engine, the result model and the query on the engine thread as the viewer uses them: the
// rows reach the model in chunks, handed over as events of this thread.
struct EngineQuery {
    logdb::LogEngine engine;
    logdb::ResultModel model;
    logdb::BackgroundQuery query{&model};
    bool ended = false;
    bool prepared = false; // the model holds the new result's columns
    explicit EngineQuery(const QString& file) : engine(file, logdb::realSourceAccess()) {
        QObject::connect(&query, &logdb::BackgroundQuery::prepared, [this] { prepared = true; });
        QObject::connect(&query, &logdb::BackgroundQuery::finished, [this] { ended = true; });
        QObject::connect(&query, &logdb::BackgroundQuery::failed, [this](const QString& error) {
            std::printf("  query failed: %s\n", qPrintable(error));
            ended = true;
        });
    }
    // Starts `text` (the query before it is let go, as the viewer does) and returns once its
    // first rows are in the model, or it has ended.
    void open(const QString& text) {
        ended = prepared = false;
        query.start(&engine, text);
        waitUntil([this] { return ended || (prepared && model.rowCount() > 0); });
    }
    // Returns once every row of the query is in the model.
    void finish() {
        waitUntil([this] { return ended; });
    }
    // Runs `text` to its last row.
    void run(const QString& text) {
        open(text);
        finish();
    }
    // Runs `text` as the viewer's Refresh does: the rows shown stay until the whole new result
    // takes their place.
    void refresh(const QString& text) {
        ended = false;
        query.start(&engine, text, QString(), logdb::BackgroundQuery::Delivery::WholeAtOnce);
        finish();
    }
    // The engine thread lets go of the engine, for a use of it on this thread.
    void release() { query.stop(); }

private:
    static void waitUntil(const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Runs `text` to its last row; the time to the first rows and to all rows.
int runQuery(EngineQuery& query, const QString& text, Span& first, Span& all) {
    Stopwatch t;
    query.open(text);
    first = t.lap();
    query.finish();
    all = t.lap();
    return query.model.rowCount();
}

// Empties the page cache (root only); whether it could.
bool dropPageCache() {
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

void stampLater(const QString& file, int& step) {
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3000 + 10 * ++step),
                  QFileDevice::FileModificationTime);
}

// One shape and size: `log` is the cached log (never changed), `plain` its rows for sqlite3.
int child(const QString& log, const QString& plain, const Shape& shape, long rows) {
    // The refresh changes the log: work on a copy.
    const QString work = QFileInfo(log).dir().filePath(QStringLiteral("work-%1.mdb").arg(rows));
    QFile::remove(work);
    if (!QFile::copy(log, work))
        return 1;
    int step = 0;
    stampLater(work, step);
    {
        QFile warm(work); // the file in the page cache, as for mdb-export below
        warm.open(QIODevice::ReadOnly);
        while (!warm.read(1 << 20).isEmpty()) {
        }
    }
    const double fileMb = QFileInfo(work).size() / 1048576.0;
    std::printf("  file %.1f MB\n", fileMb);

    EngineQuery query(work);
    auto* model = &query.model;
    Stopwatch t;
    query.engine.connect();
    query.open(kInitialLogQuery);
    const Span open = t.lap();
    double memNow = 0, memPeak = 0;
    memoryMb(memNow, memPeak);
    const int firstChunk = model->rowCount();
    // The viewer goes on to bring the whole result into its model.
    query.finish();
    const Span whole = t.lap();
    double wholeNow = 0, wholePeak = 0;
    memoryMb(wholeNow, wholePeak);
    const double tableMb = static_cast<double>(query.engine.tableBytes()) / 1048576.0;
    const double resultMb = static_cast<double>(query.model.storeBytes()) / 1048576.0;

    const Span mdbExport = runTimed(QStringLiteral("mdb-export"), {work, "GageCheckOut"});
    figure("export", "mdb-export (anchor)", mdbExport);
    figure("open", "start of the query to the newest rows", open, mdbExport, "mdb-export");
    std::printf("    (first chunk %d rows)\n", firstChunk);
    figure("whole", "start of the query to the whole log", whole, mdbExport, "mdb-export");

    Span reader;
    {
        Stopwatch r;
        const auto db = jet::Database::open(work.toStdString());
        SumVisitor visitor;
        db->readRows("GageCheckOut", visitor);
        reader = r.lap();
    }
    figure("reader", "Access reader, every row", reader, mdbExport, "mdb-export");

    query.release();
    if (!QFileInfo::exists(plain) && !writePlainCopy(query.engine, plain))
        std::printf("  cannot write the rows for the sqlite3 program\n");
    struct Timed {
        const char* key;
        const char* what;
        QString text;
    };
    const Timed queries[] = {
        {"resortUser", "re-sort by GageUser", kResortUser},
        {"filter", "filter '*an*' on GageUser", kFilter},
        {"resortSerial", "re-sort by SerialNumber", kResortSerial},
    };
    for (const Timed& q : queries) {
        Span first, all;
        const int n = runQuery(query, q.text, first, all);
        const Span cli = sqlite3Time(plain, q.text);
        const QByteArray key = q.key;
        figure((key + "Cli").constData(), "  sqlite3 program (anchor)", cli);
        figure((key + "First").constData(), (QByteArray(q.what) + ", first rows").constData(),
               first);
        figure(key.constData(), (QByteArray(q.what) + ", all rows").constData(), all, cli,
               "sqlite3");
        std::printf("    (%d rows)\n", n);
    }

    // Refresh: the sibling program adds entries and checks entries in while the log is shown.
    query.run(kInitialLogQuery);
    mdbwriter::GageOptions more;
    more.rows = 5;
    more.seed = 99;
    mdbwriter::GageRowGenerator added(more);
    mdbwriter::appendRows(work.toStdString(), "GageCheckOut", added);
    stampLater(work, step);
    t.restart();
    query.refresh(kInitialLogQuery);
    figure("refreshAppend", "Refresh after 5 entries were added", t.lap(), whole, "the first open");
    std::vector<mdbwriter::RowEdit> edits;
    for (long id : {rows / 10, rows / 2, rows - 3}) {
        mdbwriter::RowEdit e;
        e.id = id;
        e.values = mdbwriter::gageRow(shape.gage(rows), id);
        e.values[3] = mdbwriter::Cell::dateTime(45000.5);
        edits.push_back(e);
    }
    mdbwriter::editRows(work.toStdString(), "GageCheckOut", edits);
    stampLater(work, step);
    t.restart();
    query.refresh(kInitialLogQuery);
    figure("refreshUpdate", "Refresh after 3 entries were checked in", t.lap(), whole,
           "the first open");
    std::printf("    (table loads: %d, of them reading only what changed: %d)\n",
                query.engine.loadCount(), query.engine.refreshCount());

    std::printf("  memory of the process after the first rows: peak %.1f MB, resident %.1f MB; "
                "%.3f x file size\n",
                memPeak, memNow, memPeak / fileMb);
    std::printf("  memory of the process with the whole first result in the model: peak %.1f "
                "MB, resident %.1f MB; %.3f x file size\n    (loaded table %.1f MB, result "
                "%.1f MB of its own)\n@ memory %.4f %.4f\n@ fileMb %.4f %.4f\n",
                wholePeak, wholeNow, wholePeak / fileMb, tableMb, resultMb, wholePeak, wholePeak,
                fileMb, fileMb);
    // Cold: the file read from the disk, not from the page cache (which only root can empty).
    if (dropPageCache()) {
        Stopwatch cold;
        {
            EngineQuery query(work);
            query.engine.connect();
            query.run(kInitialLogQuery);
        }
        const Span load = cold.lap();
        dropPageCache();
        const Span cat = runTimed(QStringLiteral("cat"), {work});
        figure("coldCat", "cat of the file, cold (anchor)", cat);
        // Wall times: waiting for the disk is the point here.
        figure("cold", "whole log loaded, cold", {load.wall, load.wall}, {cat.wall, cat.wall},
               "cat");
    } else {
        std::printf("  cold read: not measured (emptying the page cache needs root)\n");
    }
    query.model.clear();
    QFile::remove(work);
    return 0;
}

// The cached log of `shape` with `rows` entries, written when missing or older than mdbwriter.
QString cachedLog(const QString& dir, const Shape& shape, long rows) {
    const QString file = dir + QStringLiteral("/%1-%2.mdb").arg(shape.name).arg(rows);
    const QString plain = file + QStringLiteral(".sqlite");
    const QFileInfo writer(QStringLiteral(KORVEL_MDBWRITER));
    const QFileInfo info(file);
    if (info.exists() && info.lastModified() > writer.lastModified())
        return file;
    QFile::remove(plain);
    QStringList args = {"create", file, "--rows", QString::number(rows), "--seed", "7"};
    args << shape.options(rows);
    std::printf("writing %s ...\n", qPrintable(file));
    std::fflush(stdout);
    if (runTimed(QStringLiteral(KORVEL_MDBWRITER), args).wall < 0)
        return QString();
    return file;
}

// The mean of `times` runs of `run`, each timed alone.
Span meanOf(int times, const std::function<Span()>& run) {
    Span total{0, 0};
    for (int k = 0; k < times; ++k) {
        const Span one = run();
        total.wall += one.wall;
        total.cpu += one.cpu;
    }
    return {total.wall / times, total.cpu / times};
}

// The whole log loaded, `times` times over, each with an engine of its own.
int profileOpen(const QString& log, int times) {
    const Span open = meanOf(times, [&] {
        EngineQuery query(log);
        Stopwatch t;
        query.engine.connect();
        query.run(kInitialLogQuery);
        return t.lap();
    });
    std::printf("open to the whole log, mean of %d: %.1f ms (cpu %.1f)\n", times, open.wall,
                open.cpu);
    return 0;
}

// Each query text after the first, timed to its last row in the model, after the first loads LOG.
int profileQueries(const QString& log, const QStringList& texts) {
    EngineQuery query(log);
    query.engine.connect();
    query.run(kInitialLogQuery);
    for (const QString& text : texts) {
        for (int k = 0; k < 2; ++k) {
            Stopwatch t;
            query.run(text);
            const Span took = t.lap();
            std::printf("%8.1f ms (cpu %.1f) %7d rows  %s\n", took.wall, took.cpu,
                        query.model.rowCount(), qPrintable(text));
        }
    }
    return 0;
}

// Refresh after 5 added entries, `times` times over on a copy of LOG, for a profiler.
int profileRefresh(const QString& log, int times) {
    const QString work = log + QStringLiteral(".refresh.mdb");
    QFile::remove(work);
    if (!QFile::copy(log, work))
        return 1;
    int step = 0;
    stampLater(work, step);
    EngineQuery query(work);
    query.engine.connect();
    query.run(kInitialLogQuery);
    std::uint64_t seed = 99;
    const Span refresh = meanOf(times, [&] {
        mdbwriter::GageOptions more;
        more.rows = 5;
        more.seed = seed++;
        mdbwriter::GageRowGenerator added(more);
        mdbwriter::appendRows(work.toStdString(), "GageCheckOut", added);
        stampLater(work, step);
        Stopwatch t;
        query.refresh(kInitialLogQuery);
        return t.lap();
    });
    std::printf("Refresh after 5 added entries, mean of %d: %.1f ms (cpu %.1f)\n", times,
                refresh.wall, refresh.cpu);
    QFile::remove(work);
    return 0;
}

struct Target {
    const char* key;
    const char* what;
    const char* anchor; // key of the anchor figure
    double most;        // the target ratio
};
const Target kTargets[] = {
    {"reader", "Access reader, full read / mdb-export", "export", 0.15},
    {"open", "start of the query to the newest rows (ms)", nullptr, 50},
    {"whole", "whole log in the model / mdb-export", "export", 0.2},
    {"resortUser", "re-sort by GageUser, all rows / sqlite3", "resortUserCli", 1.0},
    {"filter", "filter \"*an*\" on GageUser, all rows / sqlite3", "filterCli", 1.0},
    {"resortSerial", "re-sort by SerialNumber, all rows / sqlite3", "resortSerialCli", 1.0},
    {"refreshAppend", "Refresh, 5 entries added (ms)", nullptr, 100},
    {"refreshUpdate", "Refresh, 3 entries checked in (ms)", nullptr, 100},
    {"memory", "process memory, whole result / file size", "fileMb", 1.0},
    {"cold", "whole log loaded cold / cat cold (wall)", "coldCat", 1.3},
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--profile-refresh"))
        return profileRefresh(args.value(2),
                              std::max(1, args.value(3, QStringLiteral("20")).toInt()));
    if (args.value(1) == QLatin1String("--profile-queries"))
        return profileQueries(args.value(2), args.mid(3));
    if (args.value(1) == QLatin1String("--profile-open"))
        return profileOpen(args.value(2), std::max(1, args.value(3, QStringLiteral("20")).toInt()));
    if (args.value(1) == QLatin1String("--child")) {
        try {
            return child(args.value(2), args.value(3), *Shape::named(args.value(4)),
                         args.value(5).toLong());
        } catch (const std::exception& e) {
            std::printf("  failed: %s\n", e.what());
            return 1;
        }
    }

    QList<long> sizes = {100000, 1000000};
    QStringList shapes = {"repetitive", "unique"};
    QString dir = QDir::temp().filePath(QStringLiteral("korvel-bench-logs"));
    for (int k = 1; k + 1 < args.size(); k += 2) {
        if (args[k] == QLatin1String("--rows")) {
            sizes.clear();
            for (const QString& n : args[k + 1].split(','))
                sizes << n.toLong();
        } else if (args[k] == QLatin1String("--shapes")) {
            shapes = args[k + 1].split(',');
        } else if (args[k] == QLatin1String("--logs")) {
            dir = args[k + 1];
        }
    }
    QDir().mkpath(dir);
    std::map<QString, std::map<QString, Span>> figures; // per run, per key
    QStringList runs;
    int rc = 0;
    for (const Shape& shape : kShapes) {
        if (!shapes.contains(QLatin1String(shape.name)))
            continue;
        for (long rows : sizes) {
            const QString log = cachedLog(dir, shape, rows);
            if (log.isEmpty()) {
                std::printf("mdbwriter failed\n");
                return 1;
            }
            const QString run = QStringLiteral("%1 %2").arg(shape.name).arg(rows);
            runs << run;
            std::printf("\n%s entries, %s log\n", qPrintable(QString::number(rows)), shape.name);
            std::fflush(stdout);
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {"--child", log, log + QStringLiteral(".sqlite"),
                     QString::fromLatin1(shape.name), QString::number(rows)});
            p.waitForFinished(-1);
            rc |= p.exitCode();
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                if (line.startsWith("@ ")) {
                    const QList<QByteArray> parts = line.split(' ');
                    figures[run][QString::fromUtf8(parts.value(1))] = {parts.value(2).toDouble(),
                                                                       parts.value(3).toDouble()};
                } else if (!line.isEmpty()) {
                    std::printf("%s\n", line.constData());
                }
            }
        }
    }

    std::printf("\nSummary: each figure as a ratio of processor times to its anchor in the same "
                "run, the wall-time ratio in brackets;\nthe target after the name (those in ms "
                "of wall time; memory from 1,000,000 entries up)\n%-50s",
                "");
    for (const QString& run : runs)
        std::printf(" %22s", qPrintable(run));
    std::printf("\n");
    for (const Target& target : kTargets) {
        std::printf("%-43s %6.2f", target.what, target.most);
        for (const QString& run : runs) {
            auto& f = figures[run];
            const Span value = f[target.key];
            Span ratio = value;
            if (target.anchor) {
                const Span anchor = f[target.anchor];
                ratio = {anchor.wall > 0 ? value.wall / anchor.wall : -1,
                         anchor.cpu > 0 ? value.cpu / anchor.cpu : -1};
            } else {
                ratio.cpu = ratio.wall; // an absolute target: the wall time counts
            }
            const bool applies =
                std::strcmp(target.key, "memory") != 0 || run.endsWith(QLatin1String("000000"));
            const bool holds = value.wall > 0 && ratio.cpu >= 0 && ratio.cpu <= target.most;
            std::printf(" %8.3f (%8.3f) %-4s", ratio.cpu, ratio.wall,
                        !applies ? ""
                        : holds  ? "ok"
                                 : "MISS");
        }
        std::printf("\n");
    }
    // Linear: the filter's time at the largest size over the smallest.
    if (sizes.size() >= 2) {
        for (const QString& shape : shapes) {
            auto& small = figures[QStringLiteral("%1 %2").arg(shape).arg(sizes.front())];
            auto& large = figures[QStringLiteral("%1 %2").arg(shape).arg(sizes.back())];
            if (small["filter"].cpu > 0 && large["filter"].cpu > 0)
                std::printf("filter time growth %ld -> %ld entries, %s log: %.1f x processor, "
                            "%.1f x wall (linear: %.1f x)\n",
                            sizes.front(), sizes.back(), qPrintable(shape),
                            large["filter"].cpu / small["filter"].cpu,
                            large["filter"].wall / small["filter"].wall,
                            static_cast<double>(sizes.back()) / sizes.front());
        }
    }
    return rc;
}
