// A log file that the sibling product rewrites while the viewer is reading it. The reader
// walks the file's pages one by one, so a change in the middle of a walk can hand it pages of
// two states of the file. Whatever happens, the query shows the old rows, the new rows or a
// clear error; never a mixture, never a crash; and the next open shows the file as it is.
#include "LogFiles.h"
#include "UntouchedFile.h"

#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "tests/support/HookedSource.h"
#include "tests/support/PromptSource.h"

#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <system_error>

using namespace faults;
using hooked::ReadHook;

namespace {

constexpr int kRows = 400; // several data pages
const QString kOld = QStringLiteral("OLD");
const QString kNew = QStringLiteral("NEW");

enum class Change { RewriteSameSize, Append, Replace, CutShort, KeepsChanging };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestRewrite : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() {
        hook_->action = nullptr; // it refers to the finished test's locals
        module_.reset();
    }
    void changedWhileRead_data();
    void changedWhileRead();

private:
    // Opens the initial query; the rows it shows, or the error it gave.
    bool openLog(QStringList& rows, QString& error);

    QScopedPointer<QTemporaryDir> dir_;
    QString path_;  // the log
    QString other_; // another state of it, written elsewhere
    std::shared_ptr<ReadHook> hook_;
    std::unique_ptr<DataModule> module_;
};

void TestRewrite::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("log"));
    path_ = dir_->filePath("log/CheckedOut.mdb");
    other_ = dir_->filePath("other.mdb");
    writeLog(path_, kOld, kRows);
    writeLog(other_, kNew, kRows);
    QCOMPARE(QFileInfo(path_).size(), QFileInfo(other_).size()); // same pages, other rows
    setModifiedSecondsAgo(path_, 3600);
    hook_ = std::make_shared<ReadHook>();
    module_ = std::make_unique<DataModule>();
    module_->logConnection->setParam("Database", path_);
    module_->logConnection->setSourceAccess(prompt(hooked::hookedSourceAccess(hook_)));
}

bool TestRewrite::openLog(QStringList& rows, QString& error) {
    rows.clear();
    error.clear();
    LogQuery* query = module_->logQuery;
    try {
        query->setSql(kInitialLogQuery);
        query->open();
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
    rows = serials(query->model());
    return true;
}

void TestRewrite::changedWhileRead_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("outcome"); // "new": the new rows; "error": a clear error
    QTest::newRow("rewritten in place with the same size") << Change::RewriteSameSize << "new";
    QTest::newRow("rows appended in place") << Change::Append << "new";
    QTest::newRow("replaced by a new file") << Change::Replace << "new";
    QTest::newRow("cut short") << Change::CutShort << "error";
    QTest::newRow("rewritten again at every read") << Change::KeepsChanging << "error";
}

void TestRewrite::changedWhileRead() {
    QFETCH(Change, change);
    QFETCH(QString, outcome);
    UntouchedFile untouched(path_);
    const QStringList oldRows = expectedSerials(kOld, kRows);
    QStringList newRows; // the file's state once the writer is done
    int rewrites = 0;
    // Each write carries a time of its own, as writes a moment apart do: the engine tells
    // states of the file apart by size and time stamps.
    const auto stampWrite = [&] {
        setModifiedSecondsAgo(path_, 3000 - 10 * ++rewrites);
        untouched.rebase();
    };
    switch (change) {
    case Change::RewriteSameSize:
        newRows = expectedSerials(kNew, kRows);
        hook_->action = [&] {
            overwriteInPlace(path_, other_);
            stampWrite();
        };
        break;
    case Change::Append:
        newRows = expectedSerials(kOld, kRows + 30);
        hook_->action = [&] {
            appendToLog(path_, kOld, 30);
            stampWrite();
        };
        break;
    case Change::Replace:
        newRows = expectedSerials(kNew, kRows);
        hook_->action = [&] {
            // As a careful writer replaces a file: a whole new one is moved over the name.
            const QString fresh = path_ + QStringLiteral(".new");
            QVERIFY(QFile::copy(other_, fresh));
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()),
                                    std::filesystem::path(path_.toStdU16String()), error);
#ifdef Q_OS_WIN
            // Windows may refuse to replace a file that a reader holds open (Wine always
            // does); then nothing changed, and the viewer shows the rows it read.
            if (error) {
                QFile::remove(fresh);
                newRows = oldRows;
                return;
            }
#endif
            QVERIFY2(!error, error.message().c_str());
            stampWrite();
        };
        break;
    case Change::CutShort:
        hook_->action = [&] {
            truncateFile(path_, QFileInfo(path_).size() / 2);
            stampWrite();
        };
        break;
    case Change::KeepsChanging:
        hook_->times = -1;
        hook_->action = [&] {
            // The same size every time, the old and the new log in turn.
            overwriteInPlace(path_, rewrites % 2 ? dir_->filePath("old.mdb") : other_);
            stampWrite();
        };
        QVERIFY(QFile::copy(path_, dir_->filePath("old.mdb")));
        break;
    }

    QStringList rows;
    QString error;
    const bool shown = openLog(rows, error);
    QVERIFY(hook_->fired >= 1); // the file did change in the middle of a walk
    if (shown) {
        QVERIFY2(rows == oldRows || rows == newRows,
                 qPrintable(QStringLiteral("%1 rows shown, first %2, last %3")
                                .arg(rows.size())
                                .arg(rows.value(0), rows.value(rows.size() - 1))));
    } else {
        QVERIFY2(error.contains(path_), qPrintable(error));
        if (change == Change::KeepsChanging)
            QVERIFY2(error.contains(QLatin1String("kept changing")), qPrintable(error));
        QVERIFY(!module_->logQuery->isActive());
        QCOMPARE(module_->logQuery->model()->rowCount(), 0);
    }
    QCOMPARE(shown ? (rows == newRows ? QStringLiteral("new") : QStringLiteral("old"))
                   : QStringLiteral("error"),
             outcome);

    // The writer is done: the next open shows the file as it now is.
    hook_->action = nullptr;
    if (change == Change::CutShort) {
        writeLog(path_, kOld, kRows); // made whole again
        setModifiedSecondsAgo(path_, 60);
        untouched.rebase();
        newRows = oldRows;
    } else if (change == Change::KeepsChanging) {
        newRows = rewrites % 2 ? expectedSerials(kNew, kRows) : oldRows;
    }
    QVERIFY2(openLog(rows, error), qPrintable(error));
    QCOMPARE(rows, newRows);
}

QTEST_MAIN(TestRewrite)
#include "tst_faults_rewrite.moc"
