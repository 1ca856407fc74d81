// The rules of the random-pixel screensaver as plain functions over small structs: its
// settings from the configuration, when it starts, and the pace and places of its points. The
// main loop, the boot and the screensaver's run apply them.
#pragma once

#include <cstdint>

namespace dovrin::screensaver {

// The configuration's entries 6 (1 switches the screensaver on) and 7 (the idle time in
// minutes) as the shell keeps them.
struct Settings {
    int16_t enabled = 0;  // 1 = on
    // 16-bit: more than 546 minutes saturates at 32767 seconds (and a large negative entry at
    // -32768) instead of wrapping.
    int16_t idleSeconds = 0;
};
Settings settingsOf(double enabledEntry, double idleMinutesEntry);

// What the start depends on: the settings, the time of day of the latest user activity, and
// whether the desktop is in front (no full-screen view, the focus on the desktop).
struct Watch {
    Settings settings;
    float idleClock = 0;
    int16_t fullScreenActive = 0;
    int16_t focusedWindow = 0;
};

// Whether the screensaver may start at all: switched on, with the desktop in front.
constexpr bool armed(const Watch& watch) {
    return watch.settings.enabled == 1 && watch.fullScreenActive == 0 && watch.focusedWindow == 0;
}

// Whether the idle time has passed at a time of day: strictly more than the idle seconds since
// the latest activity, in single precision. Across midnight the difference is negative, so the
// screensaver waits for the next activity to set the idle clock again.
constexpr bool idlePast(const Watch& watch, float timeOfDay) {
    return timeOfDay - watch.idleClock > watch.settings.idleSeconds;
}

// The seconds from a time of day until the idle time passes, for the estimate of a wait.
constexpr double secondsUntilIdle(const Watch& watch, float timeOfDay) {
    return static_cast<double>(watch.idleClock) + watch.settings.idleSeconds - timeOfDay;
}

// About 20,000 points a second, in batches of at least 0.01 s: on a host with a display rate,
// one batch a picture, so that each batch is shown once.
struct Pace {
    double batchSeconds = 0;
    int pointsPerBatch = 0;
};
Pace paceFor(double frameIntervalSeconds);

// When the batch after the one that was due to end at `batchEnd` ends: a batch later, or, for
// a host that fell behind by more than a batch, a batch before now, so the pace starts afresh.
double nextBatchEnd(const Pace& pace, double batchEnd, double nowSeconds);

// One point from three random units drawn in this order: x over the 640 columns, y over the
// 480 rows, and the colour over 0-15 rounded halves to even, which makes colours 0 and 15
// half as frequent as the others.
struct Point {
    double x = 0;
    double y = 0;
    int colour = 0;
};
Point pointOf(double unitX, double unitY, double unitColour);

}  // namespace dovrin::screensaver
