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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <system_error>

using namespace faults;
using logdb::LogEngine;

namespace {

constexpr int kRows = 400; // several data pages
const QString kOld = QStringLiteral("OLD");
const QString kNew = QStringLiteral("NEW");
const QString kById = QStringLiteral("select * from gagecheckout order by ID DESC");

enum class Change { Append, RewriteInPlace };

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
QStringList serialsOf(LogEngine& engine, const QString& sql = kById) {
    logdb::ResultModel model;
    model.setStatement(engine.prepare(sql), sql);
    model.fetchAll();
    return serials(&model);
}

// Whether the process holds the file open (Linux: its descriptors; elsewhere unknown: false).
bool heldOpen(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    }
    return false;
}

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
    QCOMPARE(notes_.last(), QString()); // said no more once the rows are read
}

// The file stays half written: the query fails after its patience, saying the file is being
// written or is damaged; a result shown before keeps its rows, the engine keeps its tables,
// and once the file is whole again only what changed is read.
void TestLive::tablesReadBeforeStayWhileTheFileCannotBeRead() {
    logdb::ResultModel shown;
    shown.setStatement(engine_->prepare(kById), kById);
    shown.fetchAll();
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
#ifdef Q_OS_LINUX
    QVERIFY(openDuringRead); // the check sees an open file
    QVERIFY(!heldOpen(path_));
#endif
    QVERIFY(QFile::remove(path_));
    writeLog(path_, kNew, kRows + 1);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, kRows + 1));
#ifdef Q_OS_LINUX
    QVERIFY(!heldOpen(path_));
#endif
    // Nor after a read that failed.
    truncateFile(path_, 4096 * 5);
    QVERIFY_THROWS_EXCEPTION(AppError, serialsOf(*engine_));
#ifdef Q_OS_LINUX
    QVERIFY(!heldOpen(path_));
#endif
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
    QVERIFY2(notes_.last().contains(QLatin1String("replaced")), qPrintable(notes_.join('|')));
    // Read again, unchanged: nothing more to say.
    appendToLog(path_, kNew, 1);
    QCOMPARE(serialsOf(*engine_), expectedSerials(kNew, kRows + 4));
    QCOMPARE(notes_.last(), QString());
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

QTEST_GUILESS_MAIN(TestLive)
#include "tst_faults_live.moc"
