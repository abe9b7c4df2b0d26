// The form in which the build embeds the version values in an executable (outside Windows):
// string tables, each its name, then name/value pairs, each text ending with a zero byte; an
// empty name ends a table, an empty table name ends the block. Texts are UTF-8:
//   "040904E4\0CompanyName\0Tervane Software\0FileVersion\01.0.1.3\0\0\0"
#pragma once

#include <QByteArray>
#include <QString>

// Looks up a value; table and value names match without regard to letter case. Returns false
// when the table or the value is missing, or the block ends before them.
bool findVersionTableValue(const QByteArray& block, const QString& table, const QString& name,
                           QString& value);
