// The check-out log engine on generated logs: open to the first rows, re-sort and filter to
// the first rows and to all rows, reopen of an unchanged file and peak memory, beside
// mdb-export of the same file and the sqlite3 program running the same texts on the same rows.
//
//   logdb_bench                 runs 100,000 and 1,000,000 entries, each in its own process
//   logdb_bench --rows N [DIR]  one size (DIR: where the files go, default a temporary folder)
#include "data/DataUnit.h"
#include "data/logdb/LogEngine.h"
#include "data/logdb/ResultModel.h"
#include "data/logdb/SqliteHandles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

const QString kResort = QStringLiteral("select * from gagecheckout  order by GageUser ASC");
const QString kFilter =
    QStringLiteral("select * from gagecheckout where GageUser LIKE '%an%' order by ID DESC");

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Wall time of an external program, its output thrown away; negative when it cannot run.
double runTimed(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return ms(t);
}

void line(const char* what, double value, const char* unit, double anchor = -1,
          const char* anchorName = nullptr) {
    if (anchor > 0)
        std::printf("  %-44s %10.1f %-3s  ratio %.2f to %s\n", what, value, unit, value / anchor,
                    anchorName);
    else
        std::printf("  %-44s %10.1f %s\n", what, value, unit);
}

// The same rows as a plain SQLite file, for the sqlite3 program.
void copyForSqlite3(TFDQuery& query, const QString& target) {
    query.setSQL(QStringLiteral("select * from gagecheckout"));
    query.Open();
    auto* model = query.resultModel();
    model->fetchAll();
    QFile::remove(target);
    sqlite3* raw = nullptr;
    sqlite3_open(target.toUtf8().constData(), &raw);
    logdb::DbHandle db(raw);
    sqlite3_exec(raw,
                 "PRAGMA journal_mode=OFF; BEGIN; CREATE TABLE GageCheckOut (SerialNumber TEXT, "
                 "GageUser TEXT, CheckOutTime REAL, CheckInTime REAL, GageID INTEGER, ID INTEGER "
                 "PRIMARY KEY)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO GageCheckOut VALUES (?,?,?,?,?,?)", -1, &ins, nullptr);
    logdb::Statement insert(ins);
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < 6; ++c) {
            const QVariant v = model->value(r, c);
            if (v.isNull())
                sqlite3_bind_null(ins, c + 1);
            else if (c == 2 || c == 3)
                sqlite3_bind_double(ins, c + 1, v.toDateTime().toSecsSinceEpoch() / 86400.0);
            else if (c >= 4)
                sqlite3_bind_int64(ins, c + 1, v.toLongLong());
            else
                sqlite3_bind_text(ins, c + 1, v.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    query.Close();
}

int runOne(long rows, const QString& dir) {
    const QString file = dir + QStringLiteral("/bench-%1.mdb").arg(rows);
    QElapsedTimer t;
    t.start();
    if (runTimed(QStringLiteral(KORVEL_MDBWRITER),
                 {"create", file, "--rows", QString::number(rows), "--seed", "7"}) < 0) {
        std::printf("mdbwriter failed\n");
        return 1;
    }
    const double writeMs = ms(t);
    {
        // A log is not read the moment it was written: let the engine trust its time stamp.
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    }
    const double fileMb = QFileInfo(file).size() / 1048576.0;
    std::printf("\n%ld entries: file %.1f MB (written in %.0f ms)\n", rows, fileMb, writeMs);

    const double mdbExport = runTimed(QStringLiteral("mdb-export"), {file, "GageCheckOut"});

    TFDConnection connection;
    TFDQuery query(&connection);
    connection.setParam(QStringLiteral("Database"), file);
    auto* model = query.resultModel();

    t.restart();
    query.setSQL(kInitialLogQuery);
    query.Open();
    const double open = ms(t);
    const int firstRows = model->rowCount();

    t.restart();
    query.setSQL(kResort);
    query.Open();
    const double resortFirst = ms(t);
    model->fetchAll();
    const double resortAll = ms(t);
    const int resortRows = model->rowCount();

    t.restart();
    query.setSQL(kFilter);
    query.Open();
    const double filterFirst = ms(t);
    model->fetchAll();
    const double filterAll = ms(t);
    const int filterRows = model->rowCount();
    const double storeMb = model->storeBytes() / 1048576.0;

    t.restart();
    query.setSQL(kInitialLogQuery);
    query.Open();
    const double reopen = ms(t);
    const int loads = connection.engine()->loadCount();
    const long peakKb = peakRssKb();
    const double tablesMb = connection.engine()->tableBytes() / 1048576.0;

    const QString plain = dir + QStringLiteral("/bench-%1.sqlite").arg(rows);
    copyForSqlite3(query, plain);
    const double cliResort = runTimed(QStringLiteral("sqlite3"), {"-batch", plain, kResort});
    const double cliFilter = runTimed(QStringLiteral("sqlite3"), {"-batch", plain, kFilter});

    line("mdb-export (anchor)", mdbExport, "ms");
    line("open to first rows", open, "ms", mdbExport, "mdb-export");
    std::printf("    (first batch %d rows)\n", firstRows);
    line("re-sort GageUser ASC, first rows", resortFirst, "ms");
    line("sqlite3 program, re-sort (anchor)", cliResort, "ms");
    line("re-sort GageUser ASC, all rows", resortAll, "ms", cliResort, "sqlite3");
    std::printf("    (%d rows)\n", resortRows);
    line("filter '%an%' on GageUser, first rows", filterFirst, "ms");
    line("sqlite3 program, filter (anchor)", cliFilter, "ms");
    line("filter '%an%' on GageUser, all rows", filterAll, "ms", cliFilter, "sqlite3");
    std::printf("    (%d rows, result store %.1f MB)\n", filterRows, storeMb);
    line("reopen of the unchanged file", reopen, "ms");
    std::printf("    (table loads so far: %d, tables in memory %.1f MB)\n", loads, tablesMb);
    line("peak memory (before the sqlite3 copy)", peakKb / 1024.0, "MB", fileMb, "file size");
    QFile::remove(plain);
    QFile::remove(file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTemporaryDir temp;
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--rows")));
    if (at > 0 && at + 1 < args.size())
        return runOne(args.at(at + 1).toLong(), args.value(at + 2, temp.path()));
    int rc = 0;
    for (const char* rows : {"100000", "1000000"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--rows", rows, temp.path()});
        child.waitForFinished(-1);
        rc |= child.exitCode();
    }
    return rc;
}
