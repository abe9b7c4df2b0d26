// The program's settings file, Korvel.ini, section "Korvel": the shared one in the data folder
// and, where that cannot be written, the user's own (data/settings/SettingsLayers.h). Each
// operation reads or writes the files directly; nothing is kept in memory.
#pragma once

#include "data/settings/SettingsLayers.h"

#include <QString>

class ColumnLayout;

// appIdentity.dataFolder followed by "Korvel.ini": the shared settings file.
QString settingsFilePath();
// appIdentity.userSettingsFolder followed by "Korvel.ini"; empty when there is no such folder.
QString userSettingsFilePath();
// Both files, as the operations below use them.
SettingsLayers settingsLayers();
// The file in which this user's settings are kept: the one the next write goes to.
QString settingsKeptIn();
// The file the stored "ColumnStates" is read from (the shared one when none holds it).
QString columnStatesFilePath();

// What a "CheckedDatabase" value names: the value itself when it is a path, the data folder
// followed by it when it is a bare name, the data folder followed by "checkedout.mdb" when it
// is empty.
QString logDatabasePathOf(const QString& value);

// The check-out log database: "CheckedDatabase" when it is a path, the data folder followed by
// it when it is a bare name (none of "/", "\" and ":"), and the data folder followed by
// "checkedout.mdb" when it is missing or empty. Does not test whether the file exists.
QString readLogDatabasePath();

// Stores the path, unchanged, as "CheckedDatabase". Throws AppError "Unable to write to ...".
// (The writes here go where SettingsLayers.h says: a settings file that cannot be written
// gives way to the user's own, and the error comes only when neither can be written.)
void writeLogDatabasePath(const QString& path);

// Stores the grid's column-state text as "ColumnStates". Throws AppError "Unable to write to ...".
void storeColumnStates(const ColumnLayout& grid);

// Applies the stored "ColumnStates" to the grid when a settings file holds it, the value is not
// empty and its first character is the digit of the grid's shown column count. Throws the
// AppError of stringToColumnStates when the text cannot be applied.
void applyStoredColumnStates(ColumnLayout& grid);

// "DaysOutColumn": the state of the grid's last column, Days out (ColumnsApart.h), kept apart
// so that "ColumnStates" keeps the form it has for the log's own fields (LayoutWithoutLast).
// Storing throws AppError "Unable to write to ..."; a missing or unusable value changes nothing.
void storeDaysOutColumnState(const ColumnLayout& grid);
void applyStoredDaysOutColumnState(ColumnLayout& grid);

// "AutoRefresh": whether the viewer shows the log again by itself when the file changes. "1"
// is on; anything else, or no value, is off.
bool readAutoRefresh();
// Stores "1" or "0" as "AutoRefresh". Throws AppError "Unable to write to ...".
void writeAutoRefresh(bool on);

// "OverdueDays": after how many days an entry that is still out counts as overdue.
constexpr int kDefaultOverdueDays = 30;
constexpr int kMinOverdueDays = 1;
constexpr int kMaxOverdueDays = 3650;
// The stored whole number (blanks around it allowed) when it lies in kMinOverdueDays ..
// kMaxOverdueDays; kDefaultOverdueDays when the value is missing, empty, not a whole number or
// out of that range.
int readOverdueDays();
// Stores the number as "OverdueDays" (one out of range reads back as the default). Throws
// AppError "Unable to write to ...".
void writeOverdueDays(int days);
