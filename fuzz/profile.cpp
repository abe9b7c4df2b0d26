// The profile (INI) functions on arbitrary file bytes: reads of known and file-chosen keys,
// a write and the read that follows it, and the line model that must give back its text
// unchanged.
#include "data/settings/Profile.h"
#include "data/error/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/ProfileText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "profile property broken: %s %s\n", what, qPrintable(detail.left(200)));
    std::abort();
}

// Temporary files in memory when the system offers it.
QTemporaryDir& folder() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/korvel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/korvel-fuzz-XXXXXX"));
    return dir;
}

void checkLineModel(const QString& text) {
    if (ProfileText(text).toString() != text)
        fail("lines do not give back their text");
}

// The first line of the text, shortened, as a name to look up.
QString nameFrom(const QString& text, int skipLines) {
    const QStringList lines = text.left(512).split(QLatin1Char('\n'));
    return skipLines < lines.size() ? lines[skipLines].left(64).trimmed() : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder().filePath(QStringLiteral("Korvel.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            fail("cannot write the input file", path);
    }

    const QString ansi = decodeWindows1252(bytes);
    checkLineModel(ansi);
    checkLineModel(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));

    const QString defaultValue = QStringLiteral("<none>");
    for (const QString& key : {QStringLiteral("ColumnStates"), QStringLiteral("CheckedDatabase")}) {
        const QString value = readProfileString(QStringLiteral("Korvel"), key, defaultValue, path);
        if (value.size() > kProfileValueMaxLength)
            fail("a read gave more than the longest value");
    }
    // A section and key the file itself names (its own first lines).
    const QString section = nameFrom(ansi, 0).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QString key = nameFrom(ansi, 1).section(QLatin1Char('='), 0, 0);
    (void)readProfileString(section, key, defaultValue, path);

    // What was written is read back, whatever else the file holds.
    const QString written = QStringLiteral("6#120,95,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1");
    try {
        writeProfileString(QStringLiteral("Korvel"), QStringLiteral("ColumnStates"), written, path);
    } catch (const AppError& e) {
        fail("a write to a writable file failed", e.message());
    }
    const QString back = readProfileString(QStringLiteral("Korvel"), QStringLiteral("columnstates"),
                                           defaultValue, path);
    if (back != written)
        fail("the written value does not read back:", back);
    return 0;
}
