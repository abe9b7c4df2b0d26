// The real Access files, written by Access itself, that some checks read: nwind.mdb (Jet 3)
// and ASampleDatabase.accdb (ACE). They come with the public mdbtools test data and are not
// part of the repository. They are looked for in the folder KORVEL_SHARED_DATA names, else in
// ../shared/data beside the source tree. Without them each check that reads them skips with
// one line naming what is missing (scripts/test.sh counts these lines), and every other check
// runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

namespace realFiles {

// The folder the files are looked for in.
QString folder();
// The full path of one of the files in that folder.
QString path(const QString& name);
// The bytes of one of the files; stops the test program when it cannot be read (checks call
// KORVEL_NEEDS_REAL_FILES first).
QByteArray read(const QString& name);
// Empty when both files are there; otherwise the line that says what is missing.
QString missing();

} // namespace realFiles

// Ends the running check as skipped when the real files are missing; from a _data function,
// the whole test function.
#define KORVEL_NEEDS_REAL_FILES()                                                                  \
    do {                                                                                           \
        const QString korvelMissing = realFiles::missing();                                        \
        if (!korvelMissing.isEmpty())                                                              \
            QSKIP(qPrintable(korvelMissing));                                                      \
    } while (false)
