// The emulated PC's own copy of the host's time and quiet terms, which the devices move
// without calling the host while nothing can happen.
#pragma once

#include <limits>

#include "machine/host.h"

namespace dovrin {

// The host's terms as taken last, moved since by quiet polls (QuietTerms::pollQuietly).
struct QuietClock : QuietTerms {
    void take(const QuietTerms& terms) { static_cast<QuietTerms&>(*this) = terms; }
    // Every poll asks the host until new terms are taken.
    void askHost() { quietUntilSeconds = -std::numeric_limits<double>::infinity(); }
};

}  // namespace dovrin
