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

    static constexpr double kSecondsPerDay = 86400;

    // Seconds since midnight, restarting at 0 at midnight. Read in every idle main-loop pass,
    // so the common case is here to inline.
    float secondsSinceMidnight() {
        const double timeOfDay = startTimeOfDaySeconds_ + port_.monotonicSeconds();
        // Within the first day the time is its own remainder, so no division is needed.
        if (timeOfDay >= 0 && timeOfDay < kSecondsPerDay) {
            return toSingleSeconds(timeOfDay);
        }
        return toSingleSeconds(wrapToDay(timeOfDay));
    }

    // Host time that never goes back, for measuring waits across midnight.
    double monotonicSeconds() { return port_.monotonicSeconds(); }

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
    // The time of day in single precision; the last moments before midnight round up to
    // 86400, and the clock has already restarted by then.
    static float toSingleSeconds(double timeOfDay) {
        const auto seconds = static_cast<float>(timeOfDay);
        return seconds >= static_cast<float>(kSecondsPerDay) ? 0.0F : seconds;
    }
    // The remainder of a time of day past the first day.
    static double wrapToDay(double timeOfDay);

    InputPort& port_;
    double startTimeOfDaySeconds_;    // the host's, which never changes during a run
    uint32_t randomState_ = 0x50000;  // seed of the sequence; never changed by the shell
};

}  // namespace dovrin
