/*
 * A function-local static holds the indicator, empty at first; guards test show and hide because
 * calling an empty std::function throws std::bad_function_call.
 */
#include "data/BusyCursor.h"

#include <utility>

namespace {

BusyIndicator& installed() {
    static BusyIndicator indicator;
    return indicator;
}

} // namespace

BusyIndicator setBusyIndicator(BusyIndicator indicator) {
    return std::exchange(installed(), std::move(indicator));
}

BusyCursor::BusyCursor() {
    const BusyIndicator& indicator = installed();
    if (indicator.show)
        indicator.show();
    hide_ = indicator.hide;
}

BusyCursor::~BusyCursor() {
    if (hide_)
        hide_();
}
