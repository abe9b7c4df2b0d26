// The busy cursor while the program works on the log: a guard that shows it for its lifetime,
// also when the work fails. This library draws nothing itself: the user interface puts its
// indicator in place at start-up (dialogs/DataModuleUi.h), and without one the guard shows
// nothing.
#pragma once

#include <functional>

struct BusyIndicator {
    std::function<void()> show;
    std::function<void()> hide;
};

// Puts an indicator in place (process-wide) and returns the previous one.
BusyIndicator setBusyIndicator(BusyIndicator indicator);

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    // The indicator's hide as it was when the guard showed it, so each show has its hide.
    std::function<void()> hide_;
};
