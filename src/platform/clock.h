// Time as the shell sees it: seconds since midnight in single precision, waits that a key
// cuts short, and the never-reseeded random sequence. Every wait of the shell goes through
// here, so the headless host can jump its virtual clock and the window host can sleep.
#pragma once

#include <cstdint>

#include "platform/input_port.h"

namespace dovrin {

class Clock {
public:
    explicit Clock(InputPort& port)
        : port_(port), startTimeOfDaySeconds_(port.host().startTimeOfDaySeconds()) {}

    // Seconds since midnight, restarting at 0 at midnight.
    float secondsSinceMidnight();

    // Host time that never goes back, for measuring waits across midnight.
    double monotonicSeconds();

    // Returns after the given seconds or at the first key, whichever comes first; 0 or less
    // waits for a key. The key stays pending.
    void sleepSeconds(double seconds);

    // Waits until the monotonic deadline, ignoring keys (the host may return early on input;
    // this keeps waiting).
    void waitUntil(double deadlineSeconds);

    // The next value of a fixed sequence in [0, 1), the same on every start (a 24-bit linear
    // congruential generator, see clock.cpp).
    float randomUnit();

private:
    InputPort& port_;
    double startTimeOfDaySeconds_;    // the host's, which never changes during a run
    uint32_t randomState_ = 0x50000;  // seed of the sequence; never changed by the shell
};

}  // namespace dovrin
