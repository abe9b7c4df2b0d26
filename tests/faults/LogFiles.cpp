/*
 * Makes and alters the logs that fault tests read, and lists the serial numbers to expect from
 * them. writeLog and appendToLog both hand a TaggedRows to the mdbwriter, and expectedSerials
 * builds its strings with the same serialOf, so that file and expectation agree. Failures to cut a
 * file or set its time are thrown as std::runtime_error.
 */
#include "LogFiles.h"

#include "tests/support/WholeLogWrite.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFile>

#include <stdexcept>

namespace faults {
namespace {

using mdbwriter::Cell;
using mdbwriter::Row;

QString serialOf(const QString& tag, int id) {
    // Padding to five digits keeps the length fixed up to ID 99999: OLD and 7 give OLD-00007.
    return QStringLiteral("%1-%2").arg(tag).arg(id, 5, 10, QLatin1Char('0'));
}

// Rows of one length whatever the tag; the ID column is left to the writer's numbering.
class TaggedRows : public mdbwriter::RowSource {
public:
    TaggedRows(QString tag, int count) : tag_(std::move(tag)), count_(count) {}
    void start(std::int64_t nextAutoNumber) override { next_ = nextAutoNumber; }
    bool next(Row& row, mdbwriter::RowState& state) override {
        if (done_ == count_)
            return false;
        ++done_;
        // The ID follows the number given to start(), while done_ counts only this batch, so
        // appended rows can continue the numbering.
        const int id = static_cast<int>(next_++);
        // Odd IDs get no second date: ID 3 has 45003.0 and a null, ID 4 has 45004.0 and 45004.5.
        row = {Cell::text(serialOf(tag_, id).toStdString()),
               Cell::text(QStringLiteral("user-%1").arg(tag_).toStdString()),
               Cell::dateTime(45000.0 + id),
               id % 2 ? Cell::null() : Cell::dateTime(45000.5 + id),
               Cell::integer(id % 97),
               Cell::null()};
        state = mdbwriter::RowState::Live;
        return true;
    }

private:
    QString tag_;
    int count_;
    int done_ = 0;
    std::int64_t next_ = 1;
};

} // namespace

void writeLog(const QString& path, const QString& tag, int count) {
    writeWholeLog(path, [&](const QString& target) {
        TaggedRows rows(tag, count);
        mdbwriter::createDatabase(target.toStdString(),
                                  {{mdbwriter::gageCheckOutTable(false), &rows}});
    });
}

void appendToLog(const QString& path, const QString& tag, int count) {
    TaggedRows rows(tag, count);
    mdbwriter::appendRows(path.toStdString(), "GageCheckOut", rows);
}

void overwriteInPlace(const QString& path, const QString& from) {
    rewriteInPlace(path, from);
}

void truncateFile(const QString& path, std::int64_t size) {
    if (!QFile::resize(path, size))
        throw std::runtime_error("cannot cut the file short");
}

void setModifiedSecondsAgo(const QString& path, int secondsAgo) {
    QFile file(path);
    // The time can be set only on an open file; ReadWrite does not truncate, so the contents stay.
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                          QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set the file's time");
}

QStringList serials(QAbstractTableModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->data(model->index(r, 0)).toString();
    return out;
}

QStringList expectedSerials(const QString& tag, int count, int firstId) {
    QStringList out;
    // Counts down to match a query by descending ID: firstId 1 and count 3 give 3, 2, 1.
    for (int id = firstId + count - 1; id >= firstId; --id)
        out << serialOf(tag, id);
    return out;
}

} // namespace faults
