// The time of day, the waits and the random sequence, all on the host's monotonic time.
#include "machine/clock.h"

#include <cmath>
#include <limits>

namespace dovrin {

namespace {

// The random sequence is a 24-bit linear congruential generator,
//   state = (state * 0x5DEECD + 0x2F5B1) mod 2^24,
// whose value is state / 2^24. The multiplier is 1 mod 4 and the increment odd, so every
// 24-bit state comes once in each period of 2^24 values; the largest value,
// (2^24 - 1) / 2^24, is exact in single precision, so 1.0 is never returned.
constexpr uint32_t kRandomMultiplier = 0x5DEECD;
constexpr uint32_t kRandomIncrement = 0x2F5B1;
constexpr uint32_t kRandomMask = 0xFFFFFF;
constexpr double kRandomRange = 16777216.0;

}  // namespace

double Clock::wrapToDay(double timeOfDay) {
    return std::fmod(timeOfDay, kSecondsPerDay);
}

void Clock::sleepSeconds(double seconds) {
    const KeysAtOnce keys(port_);
    double deadline =
        seconds > 0 ? port_.monotonicSeconds() + seconds : std::numeric_limits<double>::infinity();
    for (;;) {
        port_.pump();
        if (port_.keyPending()) {
            return;
        }
        if (port_.monotonicSeconds() >= deadline) {
            return;
        }
        idleUntil(deadline);
    }
}

void Clock::waitUntil(double deadlineSeconds) {
    const KeysAtOnce keys(port_);
    statementWaitUntil(deadlineSeconds);
}

void Clock::statementWaitUntil(double deadlineSeconds) {
    while (port_.monotonicSeconds() < deadlineSeconds) {
        // Keys typed meanwhile go to the type-ahead buffer or are held, so the host has
        // nothing pending and can wait the whole way.
        port_.pump();
        idleUntil(deadlineSeconds);
    }
}

float Clock::randomUnit() {
    // The product wraps modulo 2^32, which leaves its low 24 bits intact.
    randomState_ = (randomState_ * kRandomMultiplier + kRandomIncrement) & kRandomMask;
    return static_cast<float>(randomState_ / kRandomRange);
}

}  // namespace dovrin
