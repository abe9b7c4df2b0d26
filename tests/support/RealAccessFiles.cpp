/*
 * Locates the real Access files through folder(), which asks the environment anew at each call,
 * and words the skip line a check needs before read(), which aborts the process on a file it
 * cannot open.
 */
#include "tests/support/RealAccessFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace realFiles {

QString folder() {
    // A variable set to an empty text counts as unset, so the built-in default applies.
    const QString given = qEnvironmentVariable("KORVEL_SHARED_DATA");
    return QDir::cleanPath(given.isEmpty() ? QStringLiteral(KORVEL_SHARED_DATA_DEFAULT) : given);
}

QString path(const QString& name) {
    return folder() + QLatin1Char('/') + name;
}

QByteArray read(const QString& name) {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    return f.readAll();
}

QString missing() {
    const QString where = folder();
    QStringList absent;
    if (QFileInfo(where).isDir()) {
        for (const QString& name :
             {QStringLiteral("nwind.mdb"), QStringLiteral("ASampleDatabase.accdb")}) {
            if (!QFileInfo(path(name)).isReadable())
                absent << path(name);
        }
    } else {
        // Without the folder, its path alone is named rather than each file in it.
        absent << where;
    }
    if (absent.isEmpty())
        return QString();
    // One line that scripts/test.sh counts and quotes.
    return QStringLiteral("real Access files missing: %1 (set KORVEL_SHARED_DATA to their folder)")
        .arg(absent.join(QStringLiteral(", ")));
}

} // namespace realFiles
