// The encodings a profile file may be in, told from its bytes, so that a file is read in its
// own encoding and written back in it, byte-order mark and all:
// - a UTF-8, UTF-16 little-endian or UTF-16 big-endian byte-order mark names its encoding;
// - without a mark, text whose code units have zero high bytes (NULs at every other byte) is
//   UTF-16, little-endian when the NULs are at odd offsets, big-endian when at even ones;
// - anything else is Windows-1252, the ANSI code page.
#pragma once

#include <QByteArray>
#include <QString>

struct ProfileEncoding {
    enum Form { Ansi, Utf8, Utf16LittleEndian, Utf16BigEndian };
    Form form = Ansi;
    bool mark = false; // begins with a byte-order mark

    bool operator==(const ProfileEncoding& other) const {
        return form == other.form && mark == other.mark;
    }
};

struct ProfileContent {
    QString text;
    ProfileEncoding encoding;
};

ProfileContent decodeProfile(const QByteArray& bytes);

// The text in `encoding`. An ANSI file whose text Windows-1252 cannot hold becomes UTF-16
// little-endian with a byte-order mark, which the Windows profile functions read and write
// just as well, so that nothing is lost; every other encoding holds any text.
QByteArray encodeProfile(const QString& text, const ProfileEncoding& encoding);
