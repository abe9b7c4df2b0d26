// A log that the sibling product writes while the engine reads it: pages of a newer log go
// over the file in place, some of them in the middle of a table read; the file is replaced or
// deleted between reads. A read that meets the file half written is read again until it gives
// one state of the file; meanwhile and on failure the tables read before stay; the engine holds
// the file open only while it reads it, and says when it was replaced or is gone.
#include "LogFiles.h"
#include "PageWriter.h"

#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"
#include "data/query/ResultModel.h"
#include "tests/support/HookedSource.h"
#include "tests/support/PromptSource.h"
#include "tests/support/QueryRun.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <system_error>

using namespace faults;
using logdb::LogEngine;

namespace {

constexpr int kRows = 400; // several data pages
const QString kOld = QStringLiteral("OLD");
const QString kNew = QStringLiteral("NEW");
const QString kById = QStringLiteral("select * from gagecheckout order by ID DESC");

enum class Change { Append, RewriteInPlace };
enum class Shape { FewDistinct, NearlyAllDistinct };

// A log's rows by ID, every value as text.
using Rows = std::map<qint64, QString>;

// The rows of a result by descending ID, each with every value as text; IDs that come twice
// (or out of order) are in `faults`.
Rows rowsById(logdb::LogEngine& engine, QStringList& faults) {
    logdb::Statement stmt = engine.prepare(kById);
    Rows rows;
    qint64 last = std::numeric_limits<qint64>::max();
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        QStringList values;
        for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt.get(), c));
            values << QString::number(sqlite3_column_type(stmt.get(), c)) + ':' +
                          QString::fromUtf8(bytes, sqlite3_column_bytes(stmt.get(), c));
        }
        const qint64 id = sqlite3_column_int64(stmt.get(), 5);
        if (id >= last)
            faults << QStringLiteral("ID %1 after %2").arg(id).arg(last);
        last = id;
        rows[id] = values.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of the log file as a fresh engine reads it.
Rows rowsOfFile(const QString& path) {
    logdb::LogEngine engine(path, promptSourceAccess());
    engine.connect();
    QStringList faults;
    return rowsById(engine, faults);
}

// What is wrong with `shown` for a file between the states `before` and `after`: every row is
// the row of one of them, none comes twice, and every entry both have is there.
QStringList faultsBetween(const Rows& shown, const Rows& before, const Rows& after) {
    QStringList faults;
    for (const auto& [id, row] : shown) {
        const auto b = before.find(id);
        const auto a = after.find(id);
        if ((b == before.end() || b->second != row) && (a == after.end() || a->second != row))
            faults << QStringLiteral("entry %1 is in neither state: %2").arg(id).arg(row);
    }
    for (const auto& [id, row] : before) {
        if (after.count(id) && !shown.count(id))
            faults << QStringLiteral("entry %1 is missing").arg(id);
    }
    return faults;
}

// IDs of the log's live rows (the generator numbers deleted rows too).
std::vector<std::int64_t> liveIds(const mdbwriter::GageOptions& o) {
    std::vector<std::int64_t> ids;
    for (std::uint64_t p = 0; p < o.rows + o.deleted; ++p) {
        if (mdbwriter::gageRowState(o, p) != mdbwriter::RowState::Deleted)
            ids.push_back(static_cast<std::int64_t>(p + 1));
    }
    return ids;
}

// Our reader through the hook, on a clock of its own that only waits move on: a read tried
// again does not wait, and giving up after three seconds takes no time.
logdb::SourceAccess quickAccess(const std::shared_ptr<hooked::ReadHook>& hook) {
    logdb::SourceAccess access = hooked::hookedSourceAccess(hook);
    auto clock = std::make_shared<std::int64_t>(access.now());
    access.now = [clock] {
        return *clock;
    };
    access.pause = [clock](std::int64_t ns) {
        *clock += ns;
    };
    return access;
}

// The serial numbers of a query's whole result, in order.
// Read on this thread, so that the engine's notes reach the suite's own note function.
QStringList serialsOf(LogEngine& engine, const QString& sql = kById) {
    logdb::Statement stmt = engine.prepare(sql);
    QStringList out;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    if (step != SQLITE_DONE)
        throw AppError(QStringLiteral("The rows of \"%1\" could not be read.").arg(sql));
    return out;
}

#ifdef Q_OS_WIN
// Whether anyone holds the file open: an open that shares nothing is refused while any handle
// on the file is open, in this process or another (what a writer compacting its file meets).
bool heldOpen(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}
#else
// Whether the process holds the file open: one of its descriptors names the file.
bool heldOpen(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    }
    return false;
}
#endif

} // namespace

Q_DECLARE_METATYPE(Change)

class TestLive : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void halfWrittenFileIsReadAgain_data();
    void halfWrittenFileIsReadAgain();
    void tablesReadBeforeStayWhileTheFileCannotBeRead();
    void fileIsOpenOnlyWhileItIsRead();
    void replacedFileIsToldAndRead();
    void goneFileIsToldAndFoundAgain();
    void fifoInTheLogsPlaceIsRefusedAtOnce();
    void writerAndRefreshesMeet_data();
    void writerAndRefreshesMeet();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::shared_ptr<hooked::ReadHook> hook_;
    std::unique_ptr<LogEngine> engine_;
    QStringList notes_;
};

void TestLive::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("CheckedOut.mdb"));
    writeLog(path_, kOld, kRows);
    hook_ = std::make_shared<hooked::ReadHook>();
    engine_ = std::make_unique<LogEngine>(path_, quickAccess(hook_));
    engine_->connect();
    notes_.clear();
    engine_->setNoteFunction([this](const QString& note) { notes_ << note; });
}

void TestLive::cleanup() {
    engine_.reset();
    hook_.reset();
    dir_.reset();
}

void TestLive::halfWrittenFileIsReadAgain_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("entries appended, the file grows") << Change::Append;
    QTest::newRow("rewritten in place, the same size") << Change::RewriteInPlace;
}

// The writer puts a few pages of the newer log in place in the middle of every table read
// until it is done: each read that met a half-written file is read again, and the rows shown
// are those of the newer log, with no error.
void TestLive::halfWrittenFileIsReadAgain() {
    QFETCH(Change, change);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows));
    const QString newer = dir_->filePath(QStringLiteral("newer.mdb"));
    QStringList expected;
    if (change == Change::Append) {
        QVERIFY(QFile::copy(path_, newer));
        appendToLog(newer, kOld, 90);
        expected = expectedSerials(kOld, kRows + 90);
    } else {
        writeLog(newer, kNew, kRows);
        expected = expectedSerials(kNew, kRows);
    }
    PageWriter writer(path_, newer, 7);
    QVERIFY(writer.pagesLeft() > 2);
    hook_->times = -1;
    hook_->afterRows = 5;
    hook_->action = [&writer] {
        writer.write(2);
    };
    const int torn = engine_->tornReadCount();
    QCOMPARE(serialsOf(*engine_), expected);
    QVERIFY(writer.done());
    QVERIFY(engine_->tornReadCount() > torn);
    QVERIFY(
        notes_.contains(QStringLiteral("The log file is being written; reading it again\u2026")));
    QCOMPARE(notes_.value(notes_.size() - 1), QString()); // said no more once the rows are read
}

// The file stays half written: the query fails after its patience, saying the file is being
// written or is damaged; a result shown before keeps its rows, the engine keeps its tables,
// and once the file is whole again only what changed is read.
void TestLive::tablesReadBeforeStayWhileTheFileCannotBeRead() {
    logdb::ResultModel shown;
    support::runToEnd(*engine_, shown, kById);
    QCOMPARE(serials(&shown), expectedSerials(kOld, kRows));
    const QString whole = dir_->filePath(QStringLiteral("whole.mdb"));
    QVERIFY(QFile::copy(path_, whole));
    appendToLog(whole, kOld, 60);
    // The writer cut the file to half its length, and stops there.
    truncateFile(path_, QFileInfo(path_).size() / 2);
    QString error;
    try {
        serialsOf(*engine_);
    } catch (const AppError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(path_) && error.contains(QLatin1String("being written or is damaged")),
             qPrintable(error));
    QVERIFY(engine_->tornReadCount() > 1);
    QCOMPARE(serials(&shown), expectedSerials(kOld, kRows));
    QCOMPARE(engine_->loadedTables(), std::set<std::string>{"GageCheckOut"});

    PageWriter(path_, whole, 3).writeAll();
    const int refreshes = engine_->refreshCount();
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows + 60));
    QCOMPARE(engine_->refreshCount(), refreshes + 1);
}

// Between reads the engine holds no handle on the file: the writer may delete it and put a new
// one in its place (which Windows refuses while anyone holds the old one open).
void TestLive::fileIsOpenOnlyWhileItIsRead() {
    bool openDuringRead = false;
    hook_->action = [&] {
        openDuringRead = heldOpen(path_);
    };
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows));
    QVERIFY(openDuringRead); // the check sees an open file
    QVERIFY(!heldOpen(path_));
    QVERIFY(QFile::remove(path_));
    writeLog(path_, kNew, kRows + 1);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, kRows + 1));
    QVERIFY(!heldOpen(path_));
    // Nor after a read that failed.
    truncateFile(path_, 4096 * 5);
    QVERIFY_THROWS_EXCEPTION(AppError, serialsOf(*engine_));
    QVERIFY(!heldOpen(path_));
    QVERIFY(QFile::remove(path_));
}

// Another file is renamed over the log between two reads: the next read says so and shows it.
void TestLive::replacedFileIsToldAndRead() {
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows));
    QCOMPARE(notes_.value(notes_.size() - 1), QString());
    const QString fresh = path_ + QStringLiteral(".new");
    writeLog(fresh, kNew, kRows + 3);
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()),
                            std::filesystem::path(path_.toStdU16String()), failed);
    QVERIFY2(!failed, failed.message().c_str());
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, kRows + 3));
    QVERIFY2(notes_.value(notes_.size() - 1).contains(QLatin1String("replaced")),
             qPrintable(notes_.join('|')));
    // Read again, unchanged: nothing more to say.
    appendToLog(path_, kNew, 1);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, kRows + 4));
    QCOMPARE(notes_.value(notes_.size() - 1), QString());
}

// The log is deleted between two reads: the next read says that it is gone, and once a log is
// there again it is read.
void TestLive::goneFileIsToldAndFoundAgain() {
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows));
    QVERIFY(QFile::remove(path_));
    QString error;
    try {
        serialsOf(*engine_);
    } catch (const logdb::LogOpenError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(path_) && error.contains(QLatin1String("is gone")), qPrintable(error));
    writeLog(path_, kNew, 5);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, 5));
}

// A FIFO put in the log's place: opening it for reading would wait for a writer that never
// comes. It is refused at once, as what it is.
void TestLive::fifoInTheLogsPlaceIsRefusedAtOnce() {
#ifdef Q_OS_LINUX
    QCOMPARE(serialsOf(*engine_), expectedSerials(kOld, kRows));
    QVERIFY(QFile::remove(path_));
    QCOMPARE(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    QString error;
    try {
        serialsOf(*engine_);
    } catch (const logdb::LogOpenError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(path_) && error.contains(QLatin1String("not a regular file")),
             qPrintable(error));
#else
    QSKIP("FIFOs are a Linux matter here");
#endif
}

void TestLive::writerAndRefreshesMeet_data() {
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("few distinct serials and users") << Shape::FewDistinct << 21u;
    QTest::newRow("nearly every serial and user distinct") << Shape::NearlyAllDistinct << 22u;
}

// The sibling product writes four newer logs over the file one after the other (entries
// appended, so the file grows; check-ins edited in place; entries moved to pages of their own,
// the file growing again; entries deleted), each as a database engine does: only the pages that
// differ, in shuffled order, a page or a few at a time, between the engine's refreshes and in
// the middle of its reads. Every refresh shows rows of the state before or after the write,
// never an entry twice, never fewer entries than both states have; once a write is done, the
// refresh shows exactly what a fresh read of the file shows.
void TestLive::writerAndRefreshesMeet() {
    QFETCH(Shape, shape);
    QFETCH(quint32, seed);
    mdbwriter::GageOptions o;
    o.seed = seed;
    o.rows = 1500;
    o.deleted = 12;
    o.moved = 12;
    if (shape == Shape::NearlyAllDistinct) {
        o.shape.serials = 100000;
        o.shape.users = 100000;
        o.shape.openPercent = 20;
    }
    const auto file = [&](int k) {
        return dir_->filePath(QStringLiteral("v%1.mdb").arg(k));
    };
    {
        mdbwriter::GageRowGenerator rows(o);
        mdbwriter::createDatabase(file(0).toStdString(),
                                  {{mdbwriter::gageCheckOutTable(false), &rows}});
    }
    const std::vector<std::int64_t> ids = liveIds(o);
    const auto idAt = [&](double share) {
        return ids[static_cast<std::size_t>(share * static_cast<double>(ids.size() - 1))];
    };
    const auto edits = [&](mdbwriter::RowEdit::Kind kind, std::initializer_list<double> shares) {
        std::vector<mdbwriter::RowEdit> out;
        for (double share : shares) {
            mdbwriter::RowEdit e;
            e.kind = kind;
            e.id = idAt(share);
            if (kind != mdbwriter::RowEdit::Kind::Delete) {
                e.values = mdbwriter::gageRow(o, e.id);
                e.values[3] = mdbwriter::Cell::dateTime(45000.5 + static_cast<double>(e.id));
            }
            out.push_back(std::move(e));
        }
        return out;
    };
    for (int k = 1; k <= 4; ++k) {
        QVERIFY(QFile::copy(file(k - 1), file(k)));
        const std::string path = file(k).toStdString();
        if (k == 1 || k == 3) {
            mdbwriter::GageOptions more = o;
            more.seed = seed + 100 + static_cast<quint32>(k);
            more.rows = 150;
            more.deleted = 3;
            more.moved = 4;
            mdbwriter::GageRowGenerator added(more);
            mdbwriter::appendRows(path, "GageCheckOut", added);
        }
        if (k == 2)
            mdbwriter::editRows(path, "GageCheckOut",
                                edits(mdbwriter::RowEdit::Kind::Update,
                                      {0.0, 0.07, 0.2, 0.33, 0.5, 0.51, 0.68, 0.9, 0.97}));
        if (k == 3)
            mdbwriter::editRows(path, "GageCheckOut",
                                edits(mdbwriter::RowEdit::Kind::Move, {0.1, 0.45, 0.8}));
        if (k == 4)
            mdbwriter::editRows(path, "GageCheckOut",
                                edits(mdbwriter::RowEdit::Kind::Delete, {0.02, 0.4, 0.41, 0.75}));
    }
    std::vector<Rows> states;
    for (int k = 0; k <= 4; ++k)
        states.push_back(rowsOfFile(file(k)));
    QVERIFY(states[1].size() > states[0].size());
    QVERIFY(states[4].size() < states[3].size());

    QFile::remove(path_);
    QVERIFY(QFile::copy(file(0), path_));
    logdb::SourceAccess access = quickAccess(hook_);
    access.tornReadPatienceNs = 600'000'000'000LL; // the writer, not patience, ends the tries
    engine_ = std::make_unique<LogEngine>(path_, access);
    engine_->connect();
    QStringList faults;
    QCOMPARE(rowsById(*engine_, faults), states[0]);

    std::mt19937 random(seed);
    int refreshes = 0;
    for (int k = 1; k <= 4; ++k) {
        PageWriter writer(path_, file(k), seed + static_cast<quint32>(k));
        QVERIFY(writer.pagesLeft() > 0);
        // In the middle of every table read, after a number of rows that changes from read to
        // read, a page or a few.
        hook_->times = -1;
        hook_->afterRows = 1 + static_cast<int>(random() % 800);
        hook_->action = [&] {
            writer.write(1 + static_cast<int>(random() % 3));
            hook_->afterRows = 1 + static_cast<int>(random() % 800);
        };
        while (!writer.done()) {
            writer.write(static_cast<int>(random() % 3)); // between refreshes: none, one or two
            const Rows shown = rowsById(*engine_, faults);
            ++refreshes;
            faults += faultsBetween(shown, states[k - 1], states[k]);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("write %1, refresh %2: %3")
                                                      .arg(k)
                                                      .arg(refreshes)
                                                      .arg(faults.mid(0, 5).join('\n'))));
        }
        hook_->action = nullptr;
        QCOMPARE(rowsById(*engine_, faults), states[k]);
        QCOMPARE(rowsById(*engine_, faults), rowsOfFile(path_));
    }
    QVERIFY(faults.isEmpty());
    QVERIFY(engine_->tornReadCount() > 0);
}

QTEST_GUILESS_MAIN(TestLive)
#include "tst_faults_live.moc"
