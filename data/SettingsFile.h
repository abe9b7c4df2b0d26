// The program's settings file, Korvel.ini in the data folder, section "Korvel". Each operation
// reads or writes the file directly; nothing is kept in memory.
#pragma once

#include <QString>

class ColumnLayout;

// appIdentity.dataFolder followed by "Korvel.ini".
QString settingsFilePath();

// The check-out log database: "CheckedDatabase" when it is a path, the data folder followed by
// it when it is a bare name (none of "/", "\" and ":"), and the data folder followed by
// "checkedout.mdb" when it is missing or empty. Does not test whether the file exists.
QString readLogDatabasePath();

// Stores the path, unchanged, as "CheckedDatabase". Throws AppError "Unable to write to ...".
void writeLogDatabasePath(const QString& path);

// Stores the grid's column-state text as "ColumnStates". Throws AppError "Unable to write to ...".
void storeColumnStates(const ColumnLayout& grid);

// Applies the stored "ColumnStates" to the grid when the settings file exists, the value is not
// empty and its first character is the digit of the grid's shown column count. Throws the
// AppError of stringToColumnStates when the text cannot be applied.
void applyStoredColumnStates(ColumnLayout& grid);

// "AutoRefresh": whether the viewer shows the log again by itself when the file changes. "1"
// is on; anything else, or no value, is off.
bool readAutoRefresh();
// Stores "1" or "0" as "AutoRefresh". Throws AppError "Unable to write to ...".
void writeAutoRefresh(bool on);
