// The version resource of an executable file: string tables of version values, such as the
// table "040904E4" holding FileVersion and ProductName. On Windows the VERSIONINFO resource;
// elsewhere a string table that the build embeds in a named section of the executable
// (see cmake/VersionInfo.cmake).
#pragma once

#include <QByteArray>
#include <QString>

// The whole version resource of the file, or an empty block when the file has none or cannot
// be read. A name without a folder is looked for in the program's folder first.
QByteArray loadVersionResource(const QString& fileName);

// Looks up the value `name` in the string table `table` (for example "040904E4") of a block
// from loadVersionResource. Table and value names match without regard to letter case.
// Returns false, leaving `value` untouched, when the table or the value is missing.
bool findVersionValue(const QByteArray& block, const QString& table, const QString& name,
                      QString& value);
