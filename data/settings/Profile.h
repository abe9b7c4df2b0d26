// Reading and writing one value of an INI (profile) file, the way the Windows profile functions
// do, so that files written by either side read alike:
// - section and key names match without regard to letter case;
// - CR LF, a lone LF and a lone CR each end a line;
// - a missing file, section or key reads as the default, without its trailing blanks;
// - a read gives at most 2047 characters of a value;
// - one pair of enclosing single or double quotes is removed on reading;
// - a write replaces the value where it stands, or adds the key at the end of its section, or
//   the section at the end of the file, or creates the file; written lines end with CR LF;
// - a file is read and written in its own encoding (ProfileEncoding.h): UTF-8 or UTF-16 of
//   either byte order, with or without a byte-order mark as it had one, else Windows-1252. A
//   write whose text Windows-1252 cannot hold turns an ANSI file into UTF-16 with a byte-order
//   mark, so that nothing is lost.
// Every other line of the file survives a write unchanged.
#pragma once

#include <QString>

// The most characters a read returns.
constexpr int kProfileValueMaxLength = 2047;

QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& fileName);

// The same read, telling a key that is there (true, its value in `value`) from a missing file,
// section or key (false, `value` untouched).
bool readProfileValue(const QString& section, const QString& key, const QString& fileName,
                      QString& value);

// Throws AppError "Unable to write to <full path>" when the file cannot be written (a read-only
// file, a missing file in a folder that takes no new files, a full disk, ...); the file is then
// left as it was. The file is written in place, all or nothing (data/files/FileRewrite.h), so
// it keeps its owner, group and permissions, and is written whenever the file itself may be
// written, whatever its folder allows.
void writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& fileName);
