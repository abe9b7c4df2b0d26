// What went wrong in the log engine, in words for the user: SQLite's and the reader's texts
// are turned into the end of a sentence that the engine's message puts after the file's name.
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace logdb {

// Why SQLite refused or stopped a query: `rc` and sqlite3_errmsg's `message` as, e.g.,
// `the query text is not valid near "frm"`. Never SQLite's generic texts ("SQL logic error").
QString sqliteReason(int rc, const std::string& message);

// Why reading the file failed. The reader's own text (jet::Error) loses the names it starts
// with, one of `files` and the table `table`, which the message around it names already;
// failures of the library (out of memory, a broken invariant) get plain words.
QString readReason(const std::exception& e, const std::vector<std::string>& files,
                   const std::string& table = std::string());

// A failure whose text is already meant for the user (the engine's own checks of a file).
class PlainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace logdb
