// How many entries of a result each user and each gage has: per GageUser and per
// SerialNumber, the entries, those still out (no check-in time), the longest time out, and
// the latest entry (the highest Log ID): who has a gage now, or had it last, and since when.
// The counting reads the result's chunks as they are stored: a text cell is known by its value
// number, so a group's name is looked up once per distinct value rather than once per row.
#pragma once

#include "data/query/ResultModel.h"

#include <QCollator>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace logdb {

// One user or one gage. The rows whose key is null form a group of their own, named "".
struct EntryGroup {
    QString name;
    bool isNull = false;
    std::int64_t entries = 0;
    std::int64_t stillOut = 0;
    // Days from check-out to check-in (to now while still out); none when no entry of the
    // group has a check-out time.
    double longestOutDays = 0;
    bool hasLongestOut = false;

    // The latest entry of the group (with the highest ID), when the result has IDs: the other
    // key's value (the user of a gage's entry, the gage of a user's), its check-out and its
    // check-in (none while it is still out).
    bool hasLatest = false;
    QString latestOther;
    bool latestOtherIsNull = false;
    double latestOutDays = 0;
    bool latestHasOut = false;
    double latestInDays = 0;
    bool latestIsBack = false;

    // The group's place in the order of nameBefore among the groups it was counted with, from
    // 0: an order by name without comparing the names again.
    std::uint32_t nameRank = 0;
};

struct EntryCounts {
    std::int64_t entries = 0;
    std::vector<EntryGroup> users; // in the order of nameBefore, nameRank set
    std::vector<EntryGroup> gages;
};

// The order of groups by name: the null group first, then names as `collator` orders them,
// ties by the exact text.
bool nameBefore(const QCollator& collator, const EntryGroup& a, const EntryGroup& b);
// The collator of that order: letter case ignored, digits as numbers ("SN-2" before "SN-10").
QCollator groupNameCollator();
// Puts the groups in the order of nameBefore and numbers them (nameRank). With `stop` as
// countEntries takes it.
void sortByName(std::vector<EntryGroup>& groups, const std::atomic<bool>* stop = nullptr);

// Counts every row of `rows`; `nowDays` (linear days, see AccessDates.h) ends the time out of
// an entry still out. With `stop`, looks at it every few thousand rows and throws jet::Stopped
// once it is up. A result without a GageUser or SerialNumber column has no users or gages.
EntryCounts countEntries(const ResultRows& rows, double nowDays,
                         const std::atomic<bool>* stop = nullptr);

} // namespace logdb
