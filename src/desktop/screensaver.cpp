// The random-pixel screensaver, which keeps the screen in the chunk files while it runs.
#include "desktop/screensaver.h"

#include <algorithm>
#include <cmath>

#include "desktop/shell.h"
#include "machine/screen_geometry.h"
#include "script/tokenizer.h"

namespace dovrin {

namespace screensaver {

namespace {

constexpr double kPointsPerSecond = 20000;
constexpr double kShortestBatchSeconds = 0.01;

}  // namespace

Settings settingsOf(double enabledEntry, double idleMinutesEntry) {
    Settings settings;
    settings.enabled = roundToInt16(enabledEntry);
    settings.idleSeconds = roundToInt16(std::clamp(idleMinutesEntry * 60, -32768.0, 32767.0));
    return settings;
}

Pace paceFor(double frameIntervalSeconds) {
    Pace pace;
    pace.batchSeconds = std::max(kShortestBatchSeconds, frameIntervalSeconds);
    pace.pointsPerBatch = static_cast<int>(std::lround(kPointsPerSecond * pace.batchSeconds));
    return pace;
}

double nextBatchEnd(const Pace& pace, double batchEnd, double nowSeconds) {
    return std::max(batchEnd + pace.batchSeconds, nowSeconds - pace.batchSeconds);
}

Point pointOf(double unitX, double unitY, double unitColour) {
    return Point{unitX * screen_geometry::kWidth, unitY * screen_geometry::kHeight,
                 static_cast<int>(std::nearbyint(unitColour * 15.0))};
}

}  // namespace screensaver

screensaver::Watch Shell::screensaverWatch() const {
    screensaver::Watch watch;
    watch.settings = screensaver::Settings{values.screensaverEnabled(), values.idleSeconds()};
    watch.idleClock = values.idleClock();
    watch.fullScreenActive = values.fullScreenActive();
    watch.focusedWindow = values.focusedWindow();
    return watch;
}

void Shell::runScreensaver() {
    MouseDriver& mouse = machine.mouse;
    Clock& clock = machine.clock;
    mouse.mouseHide();
    // Keys end the screensaver at once; none is held for a script.
    const KeysAtOnce keys(machine.input);
    const screensaver::Pace pace = screensaver::paceFor(machine.host.frameIntervalSeconds());
    // Mode 7 uses the 640x480 range as well; the points off its smaller screen are ignored.
    if (values.displayMode() == DisplayMode::High16Colours ||
        values.displayMode() == DisplayMode::Low16Colours) {
        // Without the chunk files the screen could not come back: then nothing is drawn.
        if (!windows.saveWholeScreen()) {
            mouse.mouseShow();
            return;
        }
        // The points come at a steady pace, a batch every pace.batchSeconds, whatever the
        // machine's speed, and between batches the host waits (a key cuts the wait short).
        double batchEnd = clock.monotonicSeconds();
        for (bool ended = false; !ended;) {
            for (int n = 0; n < pace.pointsPerBatch && !ended; ++n) {
                const double unitX = clock.randomUnit();
                const double unitY = clock.randomUnit();
                const double unitColour = clock.randomUnit();
                const screensaver::Point point = screensaver::pointOf(unitX, unitY, unitColour);
                machine.display.setPixel(point.x, point.y, point.colour);
                // The key that ends the screensaver is consumed here.
                ended = !machine.keyboard.pollKey().empty();
            }
            if (ended) {
                break;
            }
            const double now = clock.monotonicSeconds();
            batchEnd = screensaver::nextBatchEnd(pace, batchEnd, now);
            if (batchEnd > now) {
                clock.sleepSeconds(batchEnd - now);
            }
        }
        windows.restoreWholeScreen();
    }
    mouse.mouseShow();
}

}  // namespace dovrin
