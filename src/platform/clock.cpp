// Placeholder implementation; replaced by the real one.
#include "platform/clock.h"

namespace dovrin {

float Clock::secondsSinceMidnight() { return 0; }
double Clock::monotonicSeconds() { return port_.host().monotonicSeconds(); }
void Clock::sleepSeconds(double) {}
void Clock::waitUntil(double) {}
float Clock::randomUnit() { return 0; }

}  // namespace dovrin
