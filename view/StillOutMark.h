// What the grid shows in the empty check-in cell of an entry still out: how long it has been
// out, and whether that is longer than the overdue limit. An overdue entry reads apart by its
// words, not by colour alone.
#pragma once

#include <QString>

struct StillOutMark {
    QString text;
    bool overdue = false;
};

// `checkOutDays` and `nowDays` as linear days (data/logdb/AccessDates.h); an entry is overdue
// once it has been out longer than `overdueDays`.
StillOutMark stillOutMark(double checkOutDays, double nowDays, int overdueDays);
