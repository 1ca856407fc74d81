// Time as the shell sees it: seconds since midnight in single precision, waits that a key
// cuts short, and the never-reseeded random sequence. The waits of the shell reach the host
// through this clock (a waiting statement returns its deadline and the main loop idles here),
// so the headless host can jump its virtual clock and the window host can sleep; a program run
// through the host is the one wait that goes its own way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "machine/input_port.h"

namespace dovrin {

// Told before the clock lets the host wait, so that what was drawn so far can be shown.
class WaitObserver {
public:
    virtual void beforeWait() = 0;
    // A script waits for the vertical retrace, the moment at which its picture is whole.
    virtual void atRetrace() = 0;

protected:
    ~WaitObserver() = default;
};

class Clock {
public:
    explicit Clock(InputPort& port)
        : port_(port), startTimeOfDaySeconds_(port.host().startTimeOfDaySeconds()) {}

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

    // A monotonic time before which every reading of secondsSinceMidnight() is a time of day
    // below `timeOfDaySeconds` by more than the reading's rounding, and falls before the first
    // midnight; the bound may be in the past.
    double monotonicSurelyBefore(double timeOfDaySeconds) const {
        // Half a unit in the last place of a time of day in single precision is below 4 ms.
        constexpr double kRoundingMarginSeconds = 0.01;
        return std::min(timeOfDaySeconds, kSecondsPerDay) - kRoundingMarginSeconds -
               startTimeOfDaySeconds_;
    }

    // Host time that never goes back, for measuring waits across midnight.
    double monotonicSeconds() { return port_.monotonicSeconds(); }

    // The time of day that secondsSinceMidnight() returns at a monotonic time; asks nothing.
    float timeOfDayAt(double monotonicSeconds) const {
        const double timeOfDay = startTimeOfDaySeconds_ + monotonicSeconds;
        if (timeOfDay >= 0 && timeOfDay < kSecondsPerDay) {
            return toSingleSeconds(timeOfDay);
        }
        return toSingleSeconds(wrapToDay(timeOfDay));
    }

    // Seconds from one seconds-since-midnight reading to a later one, in single precision as
    // the readings are. A later reading that is smaller means the clock passed midnight in
    // between, so a day is added: a wait begun just before midnight ends on time after it.
    static float secondsBetween(float start, float now) {
        float difference = now - start;
        if (difference < 0) {
            difference += static_cast<float>(kSecondsPerDay);
        }
        return difference;
    }

    // The earliest monotonic time from `estimateSeconds` on at which the time of day then read
    // makes `holds` true, found in steps of the single-precision resolution, so that a pass
    // woken then sees its deadline passed. When the estimate is far too early the search
    // gives up and returns a later time that may not hold yet; the caller asks again then.
    template <typename Predicate>
    double firstMonotonicWhen(double estimateSeconds, Predicate holds) const {
        constexpr int kMaxSteps = 64;
        double at = estimateSeconds;
        for (int step = 0; step < kMaxSteps; ++step) {
            const float timeOfDay = timeOfDayAt(at);
            if (holds(timeOfDay)) {
                return at;
            }
            // One unit in the last place of the reading, at least a microsecond.
            const float next = std::nextafter(timeOfDay, static_cast<float>(kSecondsPerDay));
            at += std::max(static_cast<double>(next - timeOfDay), 1e-6);
        }
        return at;
    }

    // The wake time of a wait that ends when `holds` is true of the time of day: nullopt when
    // it already is at monotonic time `nowSeconds`, else the first time from then on, searched
    // from the estimate `nowSeconds` + `secondsToGo(time of day now)`.
    template <typename Predicate, typename Remaining>
    std::optional<double> wakeTime(double nowSeconds, Predicate holds,
                                   Remaining secondsToGo) const {
        const float nowOfDay = timeOfDayAt(nowSeconds);
        if (holds(nowOfDay)) {
            return std::nullopt;
        }
        return firstMonotonicWhen(nowSeconds + std::max(0.0, secondsToGo(nowOfDay)), holds);
    }

    // Before every wait of the clock the observer is told (the frame presenter).
    void setWaitObserver(WaitObserver* observer) { observer_ = observer; }
    // Tells the observer, as the clock's own waits do, for a wait made outside the clock.
    void beforeWait() {
        if (observer_ != nullptr) {
            observer_->beforeWait();
        }
    }

    // Returns after the given seconds or at the first key, whichever comes first; 0 or less
    // waits for a key. The key stays pending. Keys held back by the input port are handed
    // over when the wait begins, and keys typed during it arrive at once.
    void sleepSeconds(double seconds);

    // Waits until the monotonic deadline, ignoring keys (the host may return early on input;
    // this keeps waiting). Keys arrive at once, as in sleepSeconds.
    void waitUntil(double deadlineSeconds);

    // The wait inside a statement that a script asked for (the display's retrace, music in
    // the foreground): like waitUntil, but keys held back stay held.
    void statementWaitUntil(double deadlineSeconds);

    // The main loop's wait: returns at the deadline or when input is pending, whichever comes
    // first (the host may return earlier still). Waits go to the host through here alone.
    void idleUntil(double deadlineSeconds) {
        beforeWait();
        port_.host().waitUntil(deadlineSeconds);
    }

    // Tells the observer that a script waits for the display's vertical retrace.
    void atRetrace() {
        if (observer_ != nullptr) {
            observer_->atRetrace();
        }
    }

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
    WaitObserver* observer_ = nullptr;
};

}  // namespace dovrin
