/*
 * Keeps the program's settings in one section of an ini file in the data folder. The file path is
 * worked out anew from AppInfo.data_folder on each call, so that folder must be set before a
 * setting is read or written.
 */
#include "data/KorvelOps.h"

#include "data/identity/MyAppData.h"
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

QString settings_file_path() {
    // Joined without a separator, so data_folder has to end with one.
    return AppInfo.data_folder + QStringLiteral("Korvel.ini");
}

// With no value stored the result is checkedout.mdb in the data folder; "log.mdb" gets that folder
// put in front, and "D:\logs\log.mdb" is returned as stored.
QString read_database_settings() {
    QString value =
        read_profile_string(kSection, kCheckedDatabase, QString(), settings_file_path());
    if (value.isEmpty())
        return AppInfo.data_folder + QStringLiteral("checkedout.mdb");
    if (!hasFolderPart(value))
        return AppInfo.data_folder + value;
    return value;
}

void write_checked_database(const QString& path) {
    write_profile_string(kSection, kCheckedDatabase, path, settings_file_path());
}

void save_column_states(const ColumnLayout& grid) {
    write_profile_string(kSection, kColumnStates, columnStatesToString(grid), settings_file_path());
}

void load_column_states(ColumnLayout& grid) {
    const QString path = settings_file_path();
    if (!QFileInfo::exists(path))
        return;
    const QString value = read_profile_string(kSection, kColumnStates, QString(), path);
    if (value.isEmpty())
        return;
    // Only the first character is compared with the grid's shown column count.
    const QChar first = value.front();
    // The range test is needed because digitValue() also accepts digits of other scripts. A value
    // starting with 5 is applied to a grid showing 5 columns and ignored by one showing 6.
    const int count =
        (first >= QLatin1Char('0') && first <= QLatin1Char('9')) ? first.digitValue() : 0;
    if (count == grid.shownColumnCount())
        stringToColumnStates(grid, value);
}

// Whatever is not "1" after trimming, a missing entry included, means off.
bool read_auto_refresh() {
    return read_profile_string(kSection, kAutoRefresh, QString(), settings_file_path()).trimmed() ==
           QLatin1String("1");
}

void write_auto_refresh(bool on) {
    write_profile_string(kSection, kAutoRefresh, on ? QStringLiteral("1") : QStringLiteral("0"),
                         settings_file_path());
}
