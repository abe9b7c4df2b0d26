/*
 * Serves tables held in memory through the reader's database interface and the engine's source
 * callbacks. File::access() builds the callbacks over one shared File; an open is counted, can be
 * made to fail, and returns a Database with its own copy of the tables. Read counts, errors and
 * the clock stay shared and live, so a test can alter the File after an open without changing what
 * that open serves.
 */
#include "tests/support/FakeSource.h"

#include <QCursor>
#include <QGuiApplication>

namespace fake {
namespace {

class Database : public jet::Database {
public:
    // Copies from file_, since the parameter has been moved from by then. This relies on file_
    // being declared before tables_ and so initialized first.
    Database(std::shared_ptr<File> file) : file_(std::move(file)), tables_(file_->tables) {}

    jet::Format format() const override { return jet::Format::Jet4; }
    const std::string& path() const override { return path_; }
    std::vector<std::string> tableNames() override {
        std::vector<std::string> names;
        for (const Table& t : tables_)
            names.push_back(t.info.name);
        return names;
    }
    jet::TableInfo table(const std::string& name) override { return find(name).info; }
    void readRows(const std::string& name, jet::RowVisitor& visitor) override {
        const Table& t = find(name);
        // Counted before the error check, so a failing walk counts too, and under the table's own
        // spelling whatever case the caller used.
        ++file_->reads[t.info.name];
        if (!file_->readError.empty())
            throw jet::Error(file_->readError);
        std::vector<jet::Value> values;
        for (const auto& row : t.rows) {
            // The same vector is refilled for the next row, so a visitor must not hold on to the
            // values pointer after row() returns.
            values.clear();
            for (const Cell& c : row) {
                jet::Value v;
                v.kind = c.kind;
                v.i = c.i;
                v.d = c.d;
                v.text = c.s;
                values.push_back(v);
            }
            // A visitor that returns false ends the walk early, without an error.
            if (!visitor.row(values.data(), values.size()))
                return;
        }
    }

private:
    const Table& find(const std::string& name) const {
        // Ignores case, unlike File::table(), where a test must spell the name exactly.
        for (const Table& t : tables_) {
            if (QString::fromStdString(t.info.name)
                    .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return t;
        }
        throw jet::Error(path_ + ": no table " + name);
    }

    std::shared_ptr<File> file_;
    std::vector<Table> tables_; // the content as it was when opened
    std::string path_ = "fake.mdb";
};

} // namespace

// The reference points into the vector, so adding a table afterwards may leave it dangling.
Table& File::table(const std::string& name) {
    for (Table& t : tables) {
        if (t.info.name == name)
            return t;
    }
    throw std::runtime_error("no fake table " + name);
}

logdb::SourceAccess File::access() {
    // The file object outlives the engine in every test: hand out a non-owning pointer.
    std::shared_ptr<File> self(this, [](File*) {});
    logdb::SourceAccess a;
    a.open = [self](const std::string& path,
                    const jet::FileWait&) -> std::unique_ptr<jet::Database> {
        // Recorded before openError is looked at, so an open that fails shows in the count and the
        // path as well.
        ++self->opens;
        self->lastPath = path;
        // Only a GUI application has a cursor; the engine's suites run without one.
        const QCursor* cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::overrideCursor()
                                    : nullptr;
        self->cursorWasBusy = cursor && cursor->shape() == Qt::WaitCursor;
        if (!self->openError.empty())
            throw jet::Error(self->openError);
        return std::make_unique<Database>(self);
    };
    a.stamp = [self](const std::string&) {
        logdb::FileStamp s;
        // The version takes the place of the size: after changed() the stamp differs even when
        // writtenAt is the same.
        s.size = self->version;
        s.mtimeNs = self->writtenAt;
        return s;
    };
    a.now = [self] {
        return self->clock;
    };
    // A read tried again waits on the fake clock, at once.
    a.pause = [self](std::int64_t ns) {
        self->clock += ns;
    };
    return a;
}

Table gageCheckOut() {
    using jet::ColumnType;
    auto col = [](const char* name, ColumnType type, bool autoNumber = false) {
        jet::Column c;
        c.name = name;
        c.type = static_cast<std::uint8_t>(type);
        c.autoNumber = autoNumber;
        return c;
    };
    Table t;
    t.info.name = "GageCheckOut";
    t.info.columns = {
        col("SerialNumber", ColumnType::Text),     col("GageUser", ColumnType::Text),
        col("CheckOutTime", ColumnType::DateTime), col("CheckInTime", ColumnType::DateTime),
        col("GageID", ColumnType::Long),           col("ID", ColumnType::Long, true)};
    return t;
}

std::vector<Cell> logRow(const std::string& serial, const std::string& user, double out, double in,
                         std::int64_t gageId, std::int64_t id) {
    // The cells follow the column order of gageCheckOut(). A check-in time of 0 becomes a null
    // cell rather than a date.
    return {Cell::text(serial),    Cell::text(user),
            Cell::date(out),       in == 0 ? Cell::null() : Cell::date(in),
            Cell::integer(gageId), Cell::integer(id)};
}

} // namespace fake
