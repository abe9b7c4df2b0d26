// Our Access reader and the real file system, giving up on a file that cannot be read whole
// after a tenth of a second (or at once) rather than the viewer's three seconds: a damaged
// file's error comes without a wait.
#pragma once

#include "data/logdb/SourceAccess.h"

inline logdb::SourceAccess prompt(logdb::SourceAccess access,
                                  std::int64_t patienceNs = 100'000'000LL) {
    access.tornReadPatienceNs = patienceNs;
    return access;
}

inline logdb::SourceAccess promptSourceAccess(std::int64_t patienceNs = 100'000'000LL) {
    return prompt(logdb::realSourceAccess(), patienceNs);
}
