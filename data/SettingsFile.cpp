#include "data/SettingsFile.h"

#include "data/identity/AppIdentity.h"
#include "data/settings/ColumnStates.h"
#include "data/settings/Profile.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Korvel");
const QString kCheckedDatabase = QStringLiteral("CheckedDatabase");
const QString kColumnStates = QStringLiteral("ColumnStates");
const QString kAutoRefresh = QStringLiteral("AutoRefresh");

// A stored database value without any folder part is a file in the data folder.
bool hasFolderPart(const QString& value) {
    return value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\')) ||
           value.contains(QLatin1Char(':'));
}

} // namespace

QString settingsFilePath() {
    return appIdentity.dataFolder + QStringLiteral("Korvel.ini");
}

QString readLogDatabasePath() {
    QString value = readProfileString(kSection, kCheckedDatabase, QString(), settingsFilePath());
    if (value.isEmpty())
        return appIdentity.dataFolder + QStringLiteral("checkedout.mdb");
    if (!hasFolderPart(value))
        return appIdentity.dataFolder + value;
    return value;
}

void writeLogDatabasePath(const QString& path) {
    writeProfileString(kSection, kCheckedDatabase, path, settingsFilePath());
}

void storeColumnStates(const ColumnLayout& grid) {
    writeProfileString(kSection, kColumnStates, columnStatesToString(grid), settingsFilePath());
}

void applyStoredColumnStates(ColumnLayout& grid) {
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return;
    const QString value = readProfileString(kSection, kColumnStates, QString(), path);
    if (value.isEmpty())
        return;
    // Only the first character is compared with the grid's shown column count.
    const QChar first = value.front();
    const int count =
        (first >= QLatin1Char('0') && first <= QLatin1Char('9')) ? first.digitValue() : 0;
    if (count == grid.shownColumnCount())
        stringToColumnStates(grid, value);
}

bool readAutoRefresh() {
    return readProfileString(kSection, kAutoRefresh, QString(), settingsFilePath()).trimmed() ==
           QLatin1String("1");
}

void writeAutoRefresh(bool on) {
    writeProfileString(kSection, kAutoRefresh, on ? QStringLiteral("1") : QStringLiteral("0"),
                       settingsFilePath());
}
