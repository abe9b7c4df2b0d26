// Query texts that try to change the loaded log, its schema or the engine's settings, run on
// a real log file through the data module: each one is refused with an error naming the file,
// and the in-memory database is afterwards exactly as it was, as is the file.
#include "LogFiles.h"
#include "UntouchedFile.h"

#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace faults;

namespace {

constexpr int kRows = 40;

// Everything a refused text could have changed in the engine's database, as text.
QStringList snapshot(sqlite3* db) {
    QStringList out;
    const char* probes[] = {
        "select type || ' ' || name || ' ' || ifnull(sql, '') from sqlite_schema order by name",
        "select type || ' ' || name from sqlite_temp_schema order by name",
        "select count(*) || ' ' || total(ID) || ' ' || group_concat(SerialNumber, ',') "
        "from gagecheckout",
        // LIKE ignores case, = does not: a changed case_sensitive_like shows here.
        "select count(*) from gagecheckout where SerialNumber like 'old-%'",
        "select count(*) from gagecheckout where GageUser = 'user-OLD'",
    };
    for (const char* sql : probes) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            out << QStringLiteral("cannot run: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    int defensive = -1;
    int loadExtension = -1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, -1, &loadExtension);
    out << QStringLiteral("defensive %1, load extension %2").arg(defensive).arg(loadExtension);
    out << QStringLiteral("changes %1").arg(sqlite3_total_changes64(db));
    return out;
}

} // namespace

class TestReadOnly : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedTextsChangeNothing_data();
    void refusedTextsChangeNothing();

private:
    QTemporaryDir dir_;
    QString path_;
};

void TestReadOnly::initTestCase() {
    QVERIFY(dir_.isValid());
    path_ = dir_.filePath("CheckedOut.mdb");
    writeLog(path_, QStringLiteral("OLD"), kRows);
    setModifiedSecondsAgo(path_, 3600);
}

void TestReadOnly::refusedTextsChangeNothing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused"); // false: it runs, and must leave everything as it was
    const auto refused = [](const char* name, const char* sql) {
        QTest::newRow(name) << QString::fromUtf8(sql) << true;
    };
    // Writes through the loaded table.
    refused("replace", "replace into gagecheckout (ID) values (1)");
    refused("insert select", "insert into gagecheckout select * from gagecheckout");
    refused("delete in a with clause", "with d as (select 1) delete from gagecheckout");
    refused("update from", "update gagecheckout set GageUser = d.x from (select 'x' as x) as d");
    refused("upsert", "insert into gagecheckout (ID) values (1) on conflict do nothing");
    // The schema.
    refused("drop if exists", "drop table if exists gagecheckout");
    refused("rename", "alter table gagecheckout rename to gone");
    refused("index", "create index i on gagecheckout (ID)");
    refused("view", "create view v as select 1");
    refused("temp view", "create temp view v as select * from gagecheckout");
    refused("temp trigger",
            "create temp trigger t after delete on gagecheckout begin select 1; end");
    refused("virtual table of the engine", "create virtual table gagecheckin using korvel_store");
    refused("schema table", "delete from sqlite_schema");
    refused("temp schema table", "insert into sqlite_temp_schema values "
                                 "('table', 'x', 'x', 0, 'create table x (a)')");
    // Settings, transactions, maintenance, extensions.
    refused("case-sensitive like", "pragma case_sensitive_like = 1");
    refused("schema version", "pragma schema_version = 1");
    refused("query only off", "pragma query_only = 0");
    refused("pragma as a function", "select * from pragma_table_info('gagecheckout')");
    refused("load extension", "select load_extension('/nonexistent/korvel-x.so')");
    refused("detach", "detach database temp");
    refused("savepoint", "savepoint s");
    refused("commit", "commit");
    refused("analyze", "analyze");
    refused("vacuum", "vacuum");
    // Rebuilds indexes, of which the loaded database has none: SQLite passes it as reading.
    QTest::newRow("reindex") << QStringLiteral("reindex") << false;
}

void TestReadOnly::refusedTextsChangeNothing() {
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    UntouchedFile untouched(path_);
    DataModule module;
    module.logConnection->setParam("Database", path_);
    LogQuery* query = module.logQuery;
    query->open(); // the log loaded
    logdb::LogEngine* engine = module.logConnection->engine();
    const QStringList before = snapshot(engine->handle());
    QVERIFY2(before.size() > 5 && before[2].startsWith(QString::number(kRows)),
             qPrintable(before.join('\n')));
    const int loads = engine->loadCount();

    query->setSql(sql);
    QString error;
    try {
        query->open();
    } catch (const AppError& e) {
        error = e.message();
    }
    if (refused) {
        QVERIFY2(!error.isEmpty(), "the text ran");
        QVERIFY2(error.contains(path_), qPrintable(error));
        QVERIFY(!query->isActive());
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    QCOMPARE(module.logConnection->engine(), engine); // the same loaded database...
    QCOMPARE(snapshot(engine->handle()), before);     // ...unchanged
    QCOMPARE(engine->loadCount(), loads);
    query->setSql(kInitialLogQuery);
    query->open();
    QCOMPARE(serials(query->model()), expectedSerials(QStringLiteral("OLD"), kRows));
}

QTEST_MAIN(TestReadOnly)
#include "tst_faults_readonly.moc"
