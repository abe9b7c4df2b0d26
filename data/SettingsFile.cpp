#include "data/SettingsFile.h"

#include "data/files/FileRewrite.h"
#include "data/identity/AppIdentity.h"
#include "data/settings/ColumnStates.h"
#include "data/settings/ColumnsApart.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Korvel");
const QString kCheckedDatabase = QStringLiteral("CheckedDatabase");
const QString kColumnStates = QStringLiteral("ColumnStates");
const QString kAutoRefresh = QStringLiteral("AutoRefresh");
const QString kOverdueDays = QStringLiteral("OverdueDays");
const QString kDaysOutColumn = QStringLiteral("DaysOutColumn");

// ASCII digits only: toInt() alone would also take a sign ("+7") and surrounding blanks.
bool isWholeNumber(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A stored database value without any folder part is a file in the data folder.
bool hasFolderPart(const QString& value) {
    return value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\')) ||
           value.contains(QLatin1Char(':'));
}

const QString kFileName = QStringLiteral("Korvel.ini");

QString readSetting(const QString& key) {
    return readLayered(settingsLayers(), kSection, key).value;
}

void writeSetting(const QString& key, const QString& value) {
    writeLayered(settingsLayers(), kSection, key, value);
}

// Whether the shared file can be written, asked without writing it: an existing file is opened
// as a write opens it; a missing one needs a folder that takes new files.
bool sharedFileWritable(const QString& path) {
    if (QFileInfo::exists(path))
        return static_cast<bool>(FileRewrite(path).open());
    return platformServices().mayCreateFileIn(QFileInfo(path).absolutePath());
}

} // namespace

QString settingsFilePath() {
    return appIdentity.dataFolder + kFileName;
}

QString userSettingsFilePath() {
    return appIdentity.userSettingsFolder.isEmpty() ? QString()
                                                    : appIdentity.userSettingsFolder + kFileName;
}

SettingsLayers settingsLayers() {
    return {settingsFilePath(), userSettingsFilePath()};
}

QString settingsKeptIn() {
    const SettingsLayers layers = settingsLayers();
    return layerWrittenTo(layers, sharedFileWritable(layers.sharedFile));
}

QString columnStatesFilePath() {
    const QString file = readLayered(settingsLayers(), kSection, kColumnStates).file;
    return file.isEmpty() ? settingsFilePath() : file;
}

QString logDatabasePathOf(const QString& value) {
    if (value.isEmpty())
        return appIdentity.dataFolder + QStringLiteral("checkedout.mdb");
    if (!hasFolderPart(value))
        return appIdentity.dataFolder + value;
    return value;
}

QString readLogDatabasePath() {
    return logDatabasePathOf(readSetting(kCheckedDatabase));
}

void writeLogDatabasePath(const QString& path) {
    writeSetting(kCheckedDatabase, path);
}

void storeColumnStates(const ColumnLayout& grid) {
    writeSetting(kColumnStates, columnStatesToString(grid));
}

void applyStoredColumnStates(ColumnLayout& grid) {
    // Nothing is created when neither file exists.
    const QString value = readSetting(kColumnStates);
    if (value.isEmpty())
        return;
    // Only the first character is compared with the grid's shown column count.
    const QChar first = value.front();
    const int count =
        (first >= QLatin1Char('0') && first <= QLatin1Char('9')) ? first.digitValue() : 0;
    if (count == grid.shownColumnCount())
        stringToColumnStates(grid, value);
}

void storeDaysOutColumnState(const ColumnLayout& grid) {
    writeSetting(kDaysOutColumn, lastColumnStateText(grid));
}

void applyStoredDaysOutColumnState(ColumnLayout& grid) {
    applyLastColumnState(grid, readSetting(kDaysOutColumn));
}

bool readAutoRefresh() {
    return readSetting(kAutoRefresh).trimmed() == QLatin1String("1");
}

void writeAutoRefresh(bool on) {
    writeSetting(kAutoRefresh, on ? QStringLiteral("1") : QStringLiteral("0"));
}

int readOverdueDays() {
    const QString value = readSetting(kOverdueDays).trimmed();
    if (!isWholeNumber(value))
        return kDefaultOverdueDays;
    bool ok = false;
    const int days = value.toInt(&ok); // fails on a number too long for an int
    return ok && days >= kMinOverdueDays && days <= kMaxOverdueDays ? days : kDefaultOverdueDays;
}

void writeOverdueDays(int days) {
    writeSetting(kOverdueDays, QString::number(days));
}
