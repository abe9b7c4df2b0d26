// Our profile module beside the system's own profile functions: the same table of files and
// operations through both, in one process, comparing the values read and the bytes written.
// Where the two differ on purpose, the row says why.
#include "data/settings/Profile.h"
#include "tests/support/ProfileCases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

#include <vector>

using namespace profileCases;

namespace {

// What the system's GetPrivateProfileStringW gives, with room for the longest value a read
// returns and its terminating zero, as the module's callers would have it.
QString systemRead(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& path) {
    std::vector<wchar_t> buffer(kProfileValueMaxLength + 1);
    const DWORD length = GetPrivateProfileStringW(
        reinterpret_cast<LPCWSTR>(section.utf16()), reinterpret_cast<LPCWSTR>(key.utf16()),
        reinterpret_cast<LPCWSTR>(defaultValue.utf16()), buffer.data(),
        static_cast<DWORD>(buffer.size()), reinterpret_cast<LPCWSTR>(path.utf16()));
    return QString::fromWCharArray(buffer.data(), static_cast<int>(length));
}

bool systemWrite(const QString& section, const QString& key, const QString& value,
                 const QString& path) {
    return WritePrivateProfileStringW(
        reinterpret_cast<LPCWSTR>(section.utf16()), reinterpret_cast<LPCWSTR>(key.utf16()),
        reinterpret_cast<LPCWSTR>(value.utf16()), reinterpret_cast<LPCWSTR>(path.utf16()));
}

// Wine's profile functions are its own writing of them: it parses the file and writes all of it
// anew (blank lines and blanks around names and values dropped, every line ended with CR LF),
// and gives a blank-only default as one blank. Where only that makes the system's result
// differ from the table, the difference is expected under Wine; on Windows it is a failure.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

const char* const kWineRewritesWholeFile = "Wine writes the whole file anew in its own layout";

const char* const kWineRewrittenRows[] = {
    "replaced where it stands",
    "key added after the section's last entry",
    "key spelt as in the file, text before '=' kept",
    "LF lines of others stay LF",
    "CR lines stay CR, key added after them",
    "CR file: replaced where it stands",
    "lone CR inside a CR LF file: replaced where it stands",
};

} // namespace

class TestProfilePlatform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void reads_data() { addProfileReadRows(); }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = newFile(file);
        QCOMPARE(readProfileString(section, key, QStringLiteral("dflt"), path), expected);
        QCOMPARE(systemRead(section, key, QStringLiteral("dflt"), path), expected);
    }

    void defaults_data() { addProfileDefaultRows(); }
    void defaults() {
        QFETCH(QByteArray, file);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        const QString path = newFile(file);
        const QString section = QStringLiteral("Korvel"), key = QStringLiteral("Key");
        QCOMPARE(readProfileString(section, key, defaultValue, path), expected);
        if (underWine())
            QEXPECT_FAIL("only blanks", "Wine gives a blank-only default as one blank", Continue);
        QCOMPARE(systemRead(section, key, defaultValue, path), expected);
    }

    void writes_data() { addProfileWriteRows(); }
    void writes() {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        const QString section = QStringLiteral("Korvel");
        const QString ours = newFile(file);
        const QString theirs = newFile(file);
        writeProfileString(section, key, value, ours);
        QVERIFY(systemWrite(section, key, value, theirs));
        QCOMPARE(bytesOf(ours), expected);
        // Text that Windows-1252 cannot hold: the system writes it into a Windows-1252 file
        // as "?", losing it; our module turns the file into UTF-16 so that nothing is lost.
        QEXPECT_FAIL("text outside Windows-1252 turns the file into UTF-16",
                     "ours keeps the text by writing UTF-16", Continue);
        QEXPECT_FAIL("new file with text outside Windows-1252",
                     "ours keeps the text by writing UTF-16", Continue);
        if (underWine()) {
            for (const char* row : kWineRewrittenRows)
                QEXPECT_FAIL(row, kWineRewritesWholeFile, Continue);
        }
        QCOMPARE(bytesOf(theirs), expected);
    }

private:
    // Every case gets a file of its own: the system caches the profile files it has read.
    QString newFile(const QByteArray& bytes) {
        const QString path =
            QDir::toNativeSeparators(dir_.filePath(QStringLiteral("case%1.ini").arg(++files_)));
        if (bytes != "<no file>") {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir dir_;
    int files_ = 0;
};

QTEST_MAIN(TestProfilePlatform)
#include "tst_profile_platform.moc"
