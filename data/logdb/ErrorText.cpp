/*
 * Turns failures into sentence endings without a final full stop, which the caller sets into its
 * own message. For a SQLite failure the result code decides first, then the wording of the
 * message, matched against fixed prefixes and suffixes so that the name between them can be
 * quoted. For a failed read the exception's type decides whether its own text is shown, with
 * leading file and table names cut off. Nothing is kept between calls.
 */
#include "data/logdb/ErrorText.h"

#include "data/jet/JetTypes.h"

#include <sqlite3.h>

#include <new>

namespace logdb {
namespace {

// A text shorter than the prefix compares unequal, and an empty prefix matches every text.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first because the unsigned subtraction would wrap for a suffix longer than
// the text.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The part of `message` between `prefix` and `suffix`, when it has both.
bool between(const std::string& message, const std::string& prefix, const std::string& suffix,
             QString& part) {
    // The lengths are added so that prefix and suffix cannot overlap, which would make the length
    // of the middle wrap below zero.
    if (message.size() < prefix.size() + suffix.size() || !startsWith(message, prefix) ||
        !endsWith(message, suffix))
        return false;
    // For near "frm": syntax error, 24 characters less 6 and 15 leave the 3 of frm. On failure the
    // caller's part stays untouched.
    part = QString::fromStdString(
        message.substr(prefix.size(), message.size() - prefix.size() - suffix.size()));
    return true;
}

} // namespace

QString sqliteReason(int rc, const std::string& message) {
    // The low byte is the primary code, so an extended code such as 279 (256 + 23) is handled as
    // SQLITE_AUTH, 23.
    switch (rc & 0xFF) {
    case SQLITE_NOMEM:
        return QStringLiteral("there is not enough memory to run it");
    case SQLITE_TOOBIG:
        return QStringLiteral("a text or value in it is too large");
    case SQLITE_INTERRUPT:
        return QStringLiteral("it was stopped before it finished");
    case SQLITE_AUTH:
        return QStringLiteral("the log is read-only; the query may only read");
    default:
        break;
    }
    QString part;
    if (between(message, "near \"", "\": syntax error", part))
        return QStringLiteral("the query text is not valid near \"%1\"").arg(part);
    if (message == "incomplete input")
        return QStringLiteral("the query text ends too early");
    // An empty suffix takes everything to the end. SQLite already puts the token in quotes, so
    // none are added here.
    if (between(message, "unrecognized token: ", "", part))
        return QStringLiteral("the query text is not valid at %1").arg(part);
    if (between(message, "no such column: ", "", part))
        return QStringLiteral("there is no column \"%1\"").arg(part);
    if (between(message, "no such table: ", "", part))
        return QStringLiteral("there is no table \"%1\"").arg(part);
    if (between(message, "no such function: ", "", part))
        return QStringLiteral("the query uses a function \"%1\" that is not known").arg(part);
    if (between(message, "wrong number of arguments to function ", "()", part))
        return QStringLiteral("the function \"%1\" is given the wrong number of values").arg(part);
    if (between(message, "ambiguous column name: ", "", part))
        return QStringLiteral("more than one table of the query has a column \"%1\"").arg(part);
    if (between(message, "no such collation sequence: ", "", part))
        return QStringLiteral("the query asks for an order \"%1\" that is not known").arg(part);
    if (message == "ESCAPE expression must be a single character")
        return QStringLiteral("the ESCAPE of a LIKE must be a single character");
    if (message == "LIKE or GLOB pattern too complex")
        return QStringLiteral("the filter pattern is too complex");
    if (message == "integer overflow")
        return QStringLiteral("a number grew too large");
    // SQLite's texts that only name the kind of error say nothing the user could act on.
    if (message.empty() || message == sqlite3_errstr(rc) || message == "not an error")
        return QStringLiteral("it cannot run on this log");
    return QStringLiteral("it cannot run on this log (%1)").arg(QString::fromStdString(message));
}

QString readReason(const std::exception& e, const std::vector<std::string>& files,
                   const std::string& table) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("there is not enough memory for it");
    // Casting pointers gives null on a mismatch, where casting references would throw.
    if (!dynamic_cast<const jet::Error*>(&e) && !dynamic_cast<const PlainError*>(&e)) {
        // A failure of the library (a broken invariant): its text is the library's.
        return QStringLiteral("the file holds something that cannot be read; it may be damaged");
    }
    std::string text = e.what();
    const std::string tablePrefix = "table '" + table + "': ";
    // Repeats until a pass strips nothing, since the names may come in either order: "table 'Log':
    // a.mdb: bad page" loses the table in the first pass and the file in the second.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string& file : files) {
            if (!file.empty() && startsWith(text, file + ": ")) {
                text.erase(0, file.size() + 2);
                stripped = true;
            }
        }
        if (!table.empty() && startsWith(text, tablePrefix)) {
            text.erase(0, tablePrefix.size());
            stripped = true;
        }
    }
    // The text held nothing but names.
    if (text.empty())
        return QStringLiteral("it cannot be read");
    return QString::fromStdString(text);
}

} // namespace logdb
