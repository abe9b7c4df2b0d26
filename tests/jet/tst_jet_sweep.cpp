// Damaged files, swept deterministically: every real and generated small file cut at each
// page boundary, and with bytes flipped at fixed offsets in pages of every kind (header,
// catalog, table definition, usage map, data, long value, index). Each case must give rows or
// a jet::Error that names the file; never a crash, another kind of exception or rows without
// end. A file cut short must give each table exactly its rows or an error: never other rows.
#include "JetTestSupport.h"
#include "data/jet/ByteView.h"
#include "data/jet/Catalog.h"
#include "data/jet/DataPage.h"
#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"
#include "tests/support/RealAccessFiles.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <map>

namespace {

// What reading every table gave: per table its row count and a checksum of its values, or
// the error that stopped it.
struct TableResult {
    qint64 rows = 0;
    quint64 checksum = 0;
    QString error;
    bool operator==(const TableResult& o) const {
        return rows == o.rows && checksum == o.checksum && error == o.error;
    }
};
struct FileResult {
    QString openError; // the file was refused, or its catalog could not be read
    QString foreign;   // an exception other than jet::Error: always a fault
    std::map<std::string, TableResult> tables;
    qint64 rows() const {
        qint64 n = 0;
        for (const auto& t : tables)
            n += t.second.rows;
        return n;
    }
};

class ChecksumVisitor : public jet::RowVisitor {
public:
    bool row(const jet::Value* values, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            const jet::Value& v = values[i];
            mix(&v.kind, 1);
            mix(&v.i, sizeof v.i);
            mix(&v.d, sizeof v.d);
            mix(v.text.data(), v.text.size());
            mix(v.bytes.data(), v.bytes.size());
        }
        ++rows;
        return true;
    }
    void mix(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k)
            hash = (hash ^ p[k]) * 1099511628211ull;
    }
    qint64 rows = 0;
    quint64 hash = 14695981039346656037ull;
};

FileResult readEverything(const std::string& path) {
    FileResult result;
    try {
        std::unique_ptr<jet::Database> db;
        std::vector<std::string> names;
        try {
            db = jet::Database::open(path);
            names = db->tableNames();
        } catch (const jet::Error& e) {
            result.openError = QString::fromUtf8(e.what());
            return result;
        }
        for (const std::string& name : names) {
            TableResult& table = result.tables[name];
            ChecksumVisitor visitor;
            try {
                db->readRows(name, visitor);
            } catch (const jet::Error& e) {
                table.error = QString::fromUtf8(e.what());
            }
            table.rows = visitor.rows;
            table.checksum = visitor.hash;
        }
    } catch (const std::exception& e) {
        result.foreign = QString::fromUtf8(e.what());
    }
    return result;
}

// The faults of one case, empty when it behaved.
QString faultsOf(const FileResult& r, const std::string& path, qint64 rowLimit) {
    const QString prefix = QString::fromStdString(path) + QStringLiteral(": ");
    if (!r.foreign.isEmpty())
        return QStringLiteral("not a jet::Error: ") + r.foreign;
    if (!r.openError.isEmpty() &&
        (!r.openError.startsWith(prefix) || r.openError.size() <= prefix.size()))
        return QStringLiteral("an error that does not name the file: ") + r.openError;
    for (const auto& t : r.tables) {
        const QString& e = t.second.error;
        if (!e.isEmpty() && (!e.startsWith(prefix) || e.size() <= prefix.size()))
            return QStringLiteral("an error that does not name the file: ") + e;
    }
    if (r.rows() > rowLimit)
        return QStringLiteral("%1 rows from a file that cannot hold more than %2")
            .arg(r.rows())
            .arg(rowLimit);
    return QString();
}

enum class PageKind { Header, Catalog, Definition, UsageMap, Data, LongValue, Index };
const char* kindName(PageKind k) {
    static const char* names[] = {"header",     "catalog", "table definition", "usage map", "data",
                                  "long value", "index"};
    return names[int(k)];
}

struct Sample {
    QByteArray bytes;
    int pageSize = 4096;
    bool jet3 = false;
};

quint32 u32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Sorts the pages of a file into kinds: by type and owner, with the usage-map rows found
// through the definitions of the catalog's tables. `path` holds the undamaged file.
QMap<PageKind, QVector<int>> pageKinds(const Sample& s, const std::string& path) {
    using namespace jet::detail;
    PageSource source(path);
    const Layout layout = detectLayout(source);
    QSet<int> mapPages;
    QVector<quint32> definitions{2};
    for (const CatalogEntry& e : readCatalog(source, layout))
        if (e.type == 1)
            definitions.append(e.definitionPage);
    for (quint32 tdef : definitions)
        mapPages.insert(int(
            u32At(s.bytes, qsizetype(tdef) * s.pageSize + qsizetype(layout.tdefUsageMap)) >> 8));

    const int pages = int(s.bytes.size() / s.pageSize);
    QMap<PageKind, QVector<int>> kinds;
    kinds[PageKind::Header] = {0};
    for (int p = 1; p < pages; ++p) {
        const qsizetype at = qsizetype(p) * s.pageSize;
        const auto type = static_cast<quint8>(s.bytes[at]);
        if (mapPages.contains(p) || type == 0x05)
            kinds[PageKind::UsageMap].append(p);
        else if (type == 0x02)
            kinds[p == 2 ? PageKind::Catalog : PageKind::Definition].append(p);
        else if (type == 0x01 && std::memcmp(s.bytes.constData() + at + 4, "LVAL", 4) == 0)
            kinds[PageKind::LongValue].append(p);
        else if (type == 0x01)
            kinds[u32At(s.bytes, at + 4) == 2 ? PageKind::Catalog : PageKind::Data].append(p);
        else if (type == 0x03 || type == 0x04)
            kinds[PageKind::Index].append(p);
    }
    return kinds;
}

// The offsets flipped in each chosen page: the page header and the start of the row-offset
// table or definition block, the last rows on the page, and its middle.
QVector<int> flipOffsets(PageKind kind, int pageSize, int stride) {
    QVector<int> at;
    if (kind == PageKind::Header) {
        // signature, version, then the masked region: code page, database key, flags
        at = {0, 1, 4, 10, 0x14, 0x15, 0x18, 0x3C, 0x3D, 0x3E, 0x41, 0x42, 0x62, 0x72, 0x80};
        return at;
    }
    for (int k = 0; k < 64; k += stride)
        at.append(k);
    for (int k : {16, 12, 8, 4, 3, 2, 1})
        at.append(pageSize - k);
    at.append(pageSize / 2);
    return at;
}

// One page to damage and the offsets in it to flip.
struct Damage {
    PageKind kind;
    int page;
    QVector<int> offsets;
};

// What the sweep damages in a file: of each kind, the first `pagesPerKind` pages and the
// last one. `path` holds the undamaged file.
QVector<Damage> damagePlan(const Sample& s, const std::string& path, int pagesPerKind,
                           int offsetStride) {
    QVector<Damage> plan;
    const auto kinds = pageKinds(s, path);
    for (auto k = kinds.cbegin(); k != kinds.cend(); ++k) {
        QVector<int> chosen = k.value().mid(0, pagesPerKind);
        if (k.value().size() > pagesPerKind)
            chosen.append(k.value().last());
        for (int page : chosen)
            plan.append({k.key(), page, flipOffsets(k.key(), s.pageSize, offsetStride)});
    }
    return plan;
}

class ScratchFile {
public:
    ScratchFile(const QTemporaryDir& dir, const QByteArray& bytes)
        : path_(dir.filePath(QStringLiteral("sweep.mdb"))), file_(path_) {
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate) ||
            file_.write(bytes) != bytes.size() || !file_.flush())
            qFatal("cannot write %s", qPrintable(path_));
    }
    std::string path() const { return path_.toStdString(); }
    void resize(qint64 size) {
        if (!file_.resize(size))
            qFatal("cannot resize %s", qPrintable(path_));
    }
    void put(qint64 at, char byte) {
        if (!file_.seek(at) || !file_.putChar(byte) || !file_.flush())
            qFatal("cannot patch %s", qPrintable(path_));
    }

private:
    QString path_;
    QFile file_;
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// The GageCheckOut file of our writer for these options.
QByteArray writtenFile(const QTemporaryDir& dir, const mdbwriter::GageOptions& gage,
                       bool compressed, const mdbwriter::GageOptions* appended = nullptr) {
    const std::string path = dir.filePath(QStringLiteral("written.mdb")).toStdString();
    mdbwriter::GageRowGenerator rows(gage);
    mdbwriter::WriteOptions options;
    options.compressText = compressed;
    mdbwriter::createDatabase(path, {{mdbwriter::gageCheckOutTable(gage.extraColumns), &rows}},
                              options);
    if (appended) {
        mdbwriter::GageRowGenerator more(*appended);
        mdbwriter::appendRows(path, "GageCheckOut", more, options);
    }
    return readFile(QString::fromStdString(path));
}

// The same file with its table's inline usage map turned into a reference map: a bitmap page
// appended at the end, and the map row pointing at it. Access does this for large tables;
// here it comes in a file of a few pages.
QByteArray withReferenceMap(const QTemporaryDir& dir, const QByteArray& original) {
    const std::string path = dir.filePath(QStringLiteral("inline.mdb")).toStdString();
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly) || f.write(original) != original.size())
            qFatal("cannot write %s", path.c_str());
    }
    using namespace jet::detail;
    PageSource source(path);
    const Layout layout = detectLayout(source);
    std::uint32_t tdef = 0;
    for (const CatalogEntry& e : readCatalog(source, layout))
        if (e.isUserTable())
            tdef = e.definitionPage;
    QByteArray bytes = original;
    const int ps = int(layout.pageSize);
    const quint32 mapPointer = u32At(bytes, qsizetype(tdef) * ps + qsizetype(layout.tdefUsageMap));
    const ByteView mapPage(reinterpret_cast<const std::uint8_t*>(bytes.constData()) +
                               qsizetype(mapPointer >> 8) * ps,
                           std::size_t(ps));
    const RowSlot slot = pageRowSlot(layout, mapPage, mapPointer & 0xFF);
    const qsizetype rowAt = qsizetype(mapPointer >> 8) * ps + qsizetype(slot.start);
    const char* row = bytes.constData() + rowAt;
    if (row[0] != 0x00)
        qFatal("the written map is not inline");
    const quint32 first = qFromLittleEndian<quint32>(row + 1);
    QByteArray bitmapPage(ps, '\0');
    bitmapPage[0] = 0x05;
    bitmapPage[1] = 0x01;
    for (qsizetype bit = 0; bit < qsizetype(slot.end - slot.start - 5) * 8; ++bit)
        if (row[5 + bit / 8] & (1 << (bit % 8))) {
            const qsizetype page = first + bit;
            bitmapPage[4 + page / 8] = char(bitmapPage[4 + page / 8] | (1 << (page % 8)));
        }
    const quint32 bitmapNumber = quint32(bytes.size() / ps);
    bytes.append(bitmapPage);
    char* mapRow = bytes.data() + rowAt; // the append may have moved the bytes
    std::memset(mapRow, 0, slot.end - slot.start);
    mapRow[0] = 0x01;
    qToLittleEndian<quint32>(bitmapNumber, mapRow + 1);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Sample)

class TestJetSweep : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // A file of the sweep: the bytes, and how densely it is swept. Every page of the real
    // files would take minutes; a cut stride and fewer offsets keep the run short while still
    // cutting in the catalog, in definitions and across the data.
    struct Swept {
        const char* name;
        Sample sample;
        int cutStride;
        int pagesPerKind;
        int offsetStride;
    };

    // A file Access wrote. Without the real files its bytes stay empty and the checks skip its
    // row (KORVEL_NEEDS_REAL_FILES).
    static Sample realSample(const char* name, int pageSize, bool jet3) {
        if (!realFiles::missing().isEmpty())
            return Sample{QByteArray(), pageSize, jet3};
        return Sample{realFiles::read(QString::fromLatin1(name)), pageSize, jet3};
    }

    QVector<Swept> sweptFiles() {
        QVector<Swept> files;
        files.append({"nwind.mdb (Jet 3)", realSample("nwind.mdb", 2048, true), 10, 1, 8});
        files.append({"ASampleDatabase.accdb (ACE)",
                      realSample("ASampleDatabase.accdb", 4096, false), 1, 2, 2});

        mdbwriter::GageOptions plain;
        plain.rows = 4;
        plain.seed = 1;
        files.append({"written: plain texts", Sample{writtenFile(dir_, plain, false)}, 1, 3, 1});
        mdbwriter::GageOptions moved;
        moved.rows = 24;
        moved.seed = 3;
        moved.deleted = 5;
        moved.moved = 5;
        moved.nastyTexts = true;
        const QByteArray movedFile = writtenFile(dir_, moved, true);
        files.append({"written: deleted and moved rows", Sample{movedFile}, 1, 3, 1});
        files.append(
            {"written: reference usage map", Sample{withReferenceMap(dir_, movedFile)}, 1, 3, 1});
        mdbwriter::GageOptions longValues;
        longValues.rows = 100;
        longValues.seed = 5;
        longValues.deleted = 3;
        longValues.moved = 3;
        longValues.extraColumns = true;
        files.append({"written: every type, long values",
                      Sample{writtenFile(dir_, longValues, true)}, 1, 3, 1});
        mdbwriter::GageOptions more;
        more.rows = 3;
        more.seed = 6;
        more.deleted = 1;
        more.moved = 1;
        files.append({"written: appended", Sample{writtenFile(dir_, plain, true, &more)}, 1, 3, 1});
        return files;
    }

    void samples() {
        QTest::addColumn<Sample>("sample");
        QTest::addColumn<int>("cutStride");
        QTest::addColumn<int>("pagesPerKind");
        QTest::addColumn<int>("offsetStride");
        for (const Swept& f : sweptFiles())
            QTest::newRow(f.name) << f.sample << f.cutStride << f.pagesPerKind << f.offsetStride;
    }

    // No file of these pages can hold more rows than its row-offset tables have entries.
    static qint64 rowLimit(const Sample& s) {
        return s.bytes.size() / s.pageSize * (s.pageSize / 2);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void baselineIsWhole_data() { samples(); }
    // The undamaged files read whole; the sweep below compares against them.
    void baselineIsWhole() {
        QFETCH(Sample, sample);
        if (sample.bytes.isEmpty())
            KORVEL_NEEDS_REAL_FILES();
        ScratchFile file(dir_, sample.bytes);
        const FileResult r = readEverything(file.path());
        QVERIFY2(r.openError.isEmpty() && r.foreign.isEmpty(), qPrintable(r.openError + r.foreign));
        QVERIFY(!r.tables.empty());
        for (const auto& t : r.tables)
            QVERIFY2(t.second.error.isEmpty(), qPrintable(t.second.error));
        QVERIFY(r.rows() > 0);
    }

    // The reference map made from the inline one gives the same rows.
    void referenceMapReadsLikeInline() {
        mdbwriter::GageOptions moved;
        moved.rows = 24;
        moved.seed = 3;
        moved.deleted = 5;
        moved.moved = 5;
        const QByteArray inlineMap = writtenFile(dir_, moved, true);
        ScratchFile a(dir_, inlineMap);
        const FileResult expected = readEverything(a.path());
        ScratchFile b(dir_, withReferenceMap(dir_, inlineMap));
        const FileResult got = readEverything(b.path());
        QCOMPARE(got.tables.at("GageCheckOut").rows, qint64(24));
        QVERIFY(got.tables == expected.tables);
    }

    void cutAtPageBoundaries_data() { samples(); }
    void cutAtPageBoundaries() {
        QFETCH(Sample, sample);
        if (sample.bytes.isEmpty())
            KORVEL_NEEDS_REAL_FILES();
        QFETCH(int, cutStride);
        ScratchFile file(dir_, sample.bytes);
        const FileResult whole = readEverything(file.path());
        const int pages = int(sample.bytes.size() / sample.pageSize);
        QStringList faults;
        int refused = 0, cases = 0;
        // From the end down, so each cut only shortens the file further.
        for (int keep = pages - 1; keep >= 0; --keep) {
            if (keep % cutStride != 0 && keep > 8)
                continue;
            file.resize(qint64(keep) * sample.pageSize);
            const FileResult r = readEverything(file.path());
            ++cases;
            QString fault = faultsOf(r, file.path(), rowLimit(sample));
            if (fault.isEmpty() && r.openError.isEmpty()) {
                for (const auto& t : r.tables) {
                    // A table whose pages are all still there reads as before; one that lost
                    // pages says so. Never rows of another content.
                    const auto before = whole.tables.find(t.first);
                    if (before == whole.tables.end())
                        fault = QStringLiteral("a table that was not there: ") +
                                QString::fromStdString(t.first);
                    else if (t.second.error.isEmpty() && !(t.second == before->second))
                        fault = QStringLiteral("table %1 reads other rows without an error")
                                    .arg(QString::fromStdString(t.first));
                }
            }
            if (!r.openError.isEmpty())
                ++refused;
            if (!fault.isEmpty())
                faults << QStringLiteral("cut at page %1: %2").arg(keep).arg(fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join('\n')));
        // The first pages hold the header and the catalog: without them the file is refused.
        QVERIFY(refused >= 3);
    }

    void flippedBytesInEveryPageKind_data() { samples(); }
    void flippedBytesInEveryPageKind() {
        QFETCH(Sample, sample);
        if (sample.bytes.isEmpty())
            KORVEL_NEEDS_REAL_FILES();
        QFETCH(int, pagesPerKind);
        QFETCH(int, offsetStride);
        ScratchFile file(dir_, sample.bytes);
        const FileResult whole = readEverything(file.path());
        QStringList faults;
        int cases = 0, errors = 0;
        for (const Damage& d : damagePlan(sample, file.path(), pagesPerKind, offsetStride)) {
            for (int offset : d.offsets) {
                const qint64 at = qint64(d.page) * sample.pageSize + offset;
                const char original = sample.bytes[at];
                for (char mask : {char(0xFF), char(0x40)}) {
                    file.put(at, char(original ^ mask));
                    const FileResult r = readEverything(file.path());
                    ++cases;
                    QString fault = faultsOf(r, file.path(), rowLimit(sample));
                    // The reader never looks at index pages: damage there changes nothing.
                    if (fault.isEmpty() && d.kind == PageKind::Index &&
                        !(r.tables == whole.tables && r.openError.isEmpty()))
                        fault = QStringLiteral("damage to an index page changed the rows");
                    if (!r.openError.isEmpty() || !(r.tables == whole.tables))
                        ++errors;
                    if (!fault.isEmpty())
                        faults << QStringLiteral("%1 page %2, offset %3, mask %4: %5")
                                      .arg(kindName(d.kind))
                                      .arg(d.page)
                                      .arg(offset)
                                      .arg(int(quint8(mask)), 2, 16, QLatin1Char('0'))
                                      .arg(fault);
                }
                file.put(at, original);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join('\n')));
        QVERIFY(cases > 50);
        // Enough of the damage is noticed that the sweep is known to reach the structure.
        QVERIFY2(errors > cases / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(errors).arg(cases)));
    }

    // Over all files, the sweep above damages every kind of page at least once.
    void everyPageKindWasDamaged() {
        KORVEL_NEEDS_REAL_FILES(); // only they have index pages
        QSet<PageKind> damaged;
        for (const Swept& f : sweptFiles()) {
            ScratchFile file(dir_, f.sample.bytes);
            for (const Damage& d :
                 damagePlan(f.sample, file.path(), f.pagesPerKind, f.offsetStride))
                if (!d.offsets.isEmpty())
                    damaged.insert(d.kind);
        }
        for (PageKind k :
             {PageKind::Header, PageKind::Catalog, PageKind::Definition, PageKind::UsageMap,
              PageKind::Data, PageKind::LongValue, PageKind::Index})
            QVERIFY2(damaged.contains(k), kindName(k));
    }
};

QTEST_GUILESS_MAIN(TestJetSweep)
#include "tst_jet_sweep.moc"
