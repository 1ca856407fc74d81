// The virtual clock over a run of quiet passes, kept as a whole number instead of being added
// to poll by poll. Between 2^k and 2^(k+1) every double is a multiple of the unit 2^(k-52),
// so adding a cost c to a time there (the sum staying there) moves it by c/unit rounded to
// the nearest whole number of units, the same number for every time of the stretch, unless
// c/unit ends in exactly one half (then the rounding to even depends on the time). Outside
// that case n polls move the time by n times as many units: the time after any pass is
// known without the additions, and exactly equal to them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dovrin {

// A double's bits and back, as std::bit_cast gives them (which the web toolchain's library
// lacks).
inline uint64_t bitsOfDouble(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline double doubleOfBits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct ClockSpan {
    // The passes that can be made from the start time: each pass's last poll stays before
    // the quiet time, and every poll's time stays in the start time's stretch.
    uint64_t passes = 0;
    uint64_t exponentBits = 0;  // the start time's sign and exponent, in place
    uint64_t start = 0;         // the start time in units, the leading bit included
    uint64_t step = 0;          // one pass's polls in units

    // The time after `pass` passes (at most `passes`): exactly the polls' sums.
    double after(uint64_t pass) const {
        return doubleOfBits(exponentBits + (start + pass * step - kLeadingBit));
    }

    static constexpr uint64_t kLeadingBit = uint64_t{1} << 52;
    static constexpr uint64_t kMostPasses = uint64_t{1} << 62;
};

// The span of passes of `polls` polls of `cost` each that start at `now` and whose last poll
// stays before `until`; no passes when the sums cannot be known so (a time that is not a
// positive normal double, a cost that is negative or not a number, a cost of exactly half a
// unit more than a whole number of them).
inline ClockSpan clockSpanFrom(double now, double cost, int polls, double until) {
    ClockSpan span;
    const uint64_t bits = bitsOfDouble(now);
    const uint64_t field = bits >> 52;  // sign and exponent
    if (field == 0 || field >= 0x7ff || !(cost >= 0) || polls < 1) {
        return span;
    }
    const int unitExponent = static_cast<int>(field) - 1023 - 52;
    // Scaling by a power of two is exact (short of leaving the doubles), and so is the
    // fraction of a double.
    const double units = std::ldexp(cost, -unitExponent);
    if (!(units < 0x1p52)) {
        return span;
    }
    const double whole = std::floor(units);
    const double fraction = units - whole;
    if (fraction == 0.5) {
        return span;
    }
    const uint64_t perPoll = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    span.exponentBits = field << 52;
    span.start = (bits & (ClockSpan::kLeadingBit - 1)) | ClockSpan::kLeadingBit;
    span.step = perPoll * static_cast<uint64_t>(polls);
    if (span.step == 0) {
        span.passes = now < until ? ClockSpan::kMostPasses : 0;
        return span;
    }
    // The last unit of the stretch is 2^53 - 1.
    const uint64_t most = ((2 * ClockSpan::kLeadingBit - 1) - span.start) / span.step;
    const double estimate =
        (until - now) / (static_cast<double>(span.step) * std::ldexp(1.0, unitExponent));
    uint64_t n = 0;
    if (estimate >= static_cast<double>(most)) {
        n = most;
    } else if (estimate > 0) {
        n = static_cast<uint64_t>(estimate);
    }
    // The estimate is off by a few passes at most; the exact times settle it.
    while (n > 0 && !(span.after(n) < until)) {
        --n;
    }
    while (n < most && span.after(n + 1) < until) {
        ++n;
    }
    span.passes = n;
    return span;
}

}  // namespace dovrin
