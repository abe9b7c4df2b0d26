// Files the reader must refuse or report, never crash or hang on: not Access files, other
// versions, encrypted and truncated files, damaged pages, missing tables, wrong row counts.
#include "JetTestSupport.h"
#include "tests/support/RealAccessFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// The real files Access wrote; the checks that read them first call KORVEL_NEEDS_REAL_FILES.
QByteArray nwind() {
    return realFiles::read(QStringLiteral("nwind.mdb"));
}
QByteArray sample() {
    return realFiles::read(QStringLiteral("ASampleDatabase.accdb"));
}

// Opens the file and reads every row of every table; returns the error text, or an empty
// string when all went through.
QString readEverything(const std::string& path) {
    try {
        const auto db = jet::Database::open(path);
        for (const std::string& name : db->tableNames()) {
            jettest::CallbackVisitor visitor([](const jet::Value*, std::size_t) { return true; });
            db->readRows(name, visitor);
        }
        return QString();
    } catch (const jet::Error& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class TestJetErrors : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::string write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path.toStdString();
    }

    // Opening the bytes as a file must fail with an error that names the file and the reason.
    void expectRefused(const QByteArray& bytes, const QString& reason) {
        const std::string path = write(QStringLiteral("refused.mdb"), bytes);
        try {
            jet::Database::open(path);
            QFAIL("the file was accepted");
        } catch (const jet::Error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(QString::fromStdString(path) + ": "), qPrintable(message));
            QVERIFY2(message.contains(reason), qPrintable(message));
        }
    }

private slots:
    void refusedAtOpen_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty file") << QByteArray() << "not an Access database";
        QTest::newRow("text file")
            << QByteArray("name,value\nx,1\n").repeated(500) << "not an Access database";
    }
    void refusedAtOpen() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        expectRefused(bytes, reason);
    }

    // Files Access wrote, altered in their header page.
    void alteredRealFilesRefusedAtOpen_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray msisam = nwind();
        msisam.replace(4, 15, "MSISAM Database");
        QTest::newRow("MS Money file") << msisam << "MSISAM";
        QByteArray version = sample();
        version[0x14] = char(0x09);
        QTest::newRow("unknown ACE version") << version << "unsupported version";
        QByteArray jetVersion = nwind();
        jetVersion[0x14] = char(0x02);
        QTest::newRow("Jet engine with an ACE version") << jetVersion << "unsupported version";
        // The header region is masked with a stream cipher, so flipping a stored byte flips
        // the decoded database key: the file now claims to be encrypted.
        QByteArray encrypted = nwind();
        encrypted[0x3E] = char(encrypted[0x3E] ^ 0x5A);
        QTest::newRow("encrypted Jet 3") << encrypted << "encrypted";
        QByteArray encryptedAce = sample();
        encryptedAce[0x40] = char(encryptedAce[0x40] ^ 0x01);
        QTest::newRow("encrypted ACE") << encryptedAce << "encrypted";
        QTest::newRow("header only") << nwind().left(4096) << "truncated";
    }
    void alteredRealFilesRefusedAtOpen() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        expectRefused(bytes, reason);
    }

    void missingFile() {
        const std::string missing = dir_.filePath(QStringLiteral("nowhere.mdb")).toStdString();
        QVERIFY_THROWS_EXCEPTION(jet::Error, jet::Database::open(missing));
        QVERIFY_THROWS_EXCEPTION(jet::Error, jet::Database::open(dir_.path().toStdString()));
    }

    void missingTable() {
        KORVEL_NEEDS_REAL_FILES();
        const auto db =
            jet::Database::open(realFiles::path(QStringLiteral("nwind.mdb")).toStdString());
        try {
            db->table("GageCheckOut");
            QFAIL("a missing table was found");
        } catch (const jet::Error& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("no table named 'GageCheckOut'"));
        }
        // System tables are not user tables.
        QVERIFY_THROWS_EXCEPTION(jet::Error, db->table("MSysObjects"));
    }

    // A file cut short after its catalog: reading the tables runs into the missing pages.
    void truncatedFile_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Jet 3 cut in half") << nwind().left(1500 * 1024);
        QTest::newRow("ACE cut at a third") << sample().left(180 * 1024);
    }
    void truncatedFile() {
        QFETCH(QByteArray, bytes);
        const std::string path = write(QStringLiteral("cut.mdb"), bytes);
        const QString error = readEverything(path);
        QVERIFY2(error.startsWith(QString::fromStdString(path) + ": "), qPrintable(error));
        QVERIFY2(error.contains("beyond the end of the file"), qPrintable(error));
    }

    // The row count kept in the table definition disagrees with the rows on the pages.
    void rowCountMismatchIsReported() {
        KORVEL_NEEDS_REAL_FILES();
        QByteArray bytes = nwind();
        // Shippers is the one table of three columns and three rows: find its definition.
        int patched = 0;
        for (int page = 3; page < bytes.size() / 2048; ++page) {
            const char* p = bytes.constData() + page * 2048;
            if (p[0] == 0x02 && qFromLittleEndian<quint32>(p + 12) == 3 &&
                qFromLittleEndian<quint16>(p + 25) == 3) {
                qToLittleEndian<quint32>(5, bytes.data() + page * 2048 + 12);
                ++patched;
            }
        }
        QCOMPARE(patched, 1);
        const std::string path = write(QStringLiteral("count.mdb"), bytes);
        const auto db = jet::Database::open(path);
        int delivered = 0;
        jettest::CallbackVisitor visitor(
            [&](const jet::Value*, std::size_t) { return ++delivered, true; });
        try {
            db->readRows("Shippers", visitor);
            QFAIL("the difference was hidden");
        } catch (const jet::Error& e) {
            QVERIFY2(
                QString::fromUtf8(e.what()).contains("read 3 rows, but its definition counts 5"),
                e.what());
        }
        QCOMPARE(delivered, 3);
        // A visitor that stops early is not a mismatch.
        jettest::CallbackVisitor first([](const jet::Value*, std::size_t) { return false; });
        db->readRows("Shippers", first);
    }

    // Damaged bytes anywhere give a jet::Error that names the file, or a read that goes
    // through: never a crash, a hang or another kind of exception.
    void damagedFilesFailCleanly_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("Jet 3") << nwind() << 2048;
        QTest::newRow("ACE") << sample() << 4096;
    }
    void damagedFilesFailCleanly() {
        QFETCH(QByteArray, original);
        QFETCH(int, pageSize);
        QRandomGenerator random(20240611);
        int failures = 0;
        const int rounds = 60;
        for (int round = 0; round < rounds; ++round) {
            QByteArray bytes = original;
            // Damage the pages a reader walks (the catalog and the pages after it), mostly in
            // their headers and row-offset tables, where the structure is.
            const int hits = 8 + int(random.bounded(40));
            for (int h = 0; h < hits; ++h) {
                const int page =
                    2 + int(random.bounded(qMin(200, int(bytes.size() / pageSize) - 2)));
                const int at = page * pageSize + int(random.bounded(h % 2 ? 64 : pageSize));
                bytes[at] = char(random.bounded(256));
            }
            const std::string path = write(QStringLiteral("damaged.mdb"), bytes);
            QString error;
            try {
                error = readEverything(path);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(
                    QStringLiteral("round %1: not a jet::Error: %2").arg(round).arg(e.what())));
            }
            if (!error.isEmpty()) {
                ++failures;
                QVERIFY2(error.startsWith(QString::fromStdString(path) + ": "), qPrintable(error));
            }
        }
        // The damage is heavy enough that most rounds must be caught.
        QVERIFY2(failures > rounds / 4, qPrintable(QString::number(failures)));
    }
};

QTEST_GUILESS_MAIN(TestJetErrors)
#include "tst_jet_errors.moc"
