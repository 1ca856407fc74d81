// The emulated PC's own copy of the host's time and quiet terms, which the devices move
// without calling the host while nothing can happen.
#pragma once

#include <limits>

#include "platform/host.h"

namespace dovrin {

struct QuietClock {
    double nowSeconds = 0;
    double pollCostSeconds = 0;
    double quietUntilSeconds = -std::numeric_limits<double>::infinity();

    // One poll's cost: true, with the cost added, while the clock stays before the quiet
    // time; false, with the clock untouched, when the host must be asked. A host makes the
    // same test on its own polls, so a poll costs the same whichever way it is made.
    bool pollQuietly() {
        const double target = nowSeconds + pollCostSeconds;
        if (target >= quietUntilSeconds) {
            return false;
        }
        nowSeconds = target;
        return true;
    }

    void take(const QuietTerms& terms) {
        nowSeconds = terms.nowSeconds;
        pollCostSeconds = terms.pollCostSeconds;
        quietUntilSeconds = terms.quietUntilSeconds;
    }
    // Every poll asks the host until new terms are taken.
    void askHost() { quietUntilSeconds = -std::numeric_limits<double>::infinity(); }
};

}  // namespace dovrin
