// The random-pixel screensaver, which keeps the screen in the chunk files while it runs.
#include <algorithm>
#include <cmath>

#include "desktop/shell.h"
#include "platform/screen_geometry.h"

namespace dovrin {

namespace {

// About 20,000 points a second, in batches of at least 0.01 s: on a host with a display
// rate, one batch a picture, so that each batch is shown once.
constexpr double kPointsPerSecond = 20000;
constexpr double kShortestBatchSeconds = 0.01;

}  // namespace

void Shell::runScreensaver() {
    MouseDriver& mouse = machine.mouse;
    Clock& clock = machine.clock;
    mouse.mouseHide();
    // Keys end the screensaver at once; none is held for a script.
    const KeysAtOnce keys(machine.input);
    const double batchSeconds =
        std::max(kShortestBatchSeconds, machine.host.frameIntervalSeconds());
    const int pointsPerBatch = static_cast<int>(std::lround(kPointsPerSecond * batchSeconds));
    // Mode 7 uses the 640x480 range as well; the points off its smaller screen are ignored.
    if (values.displayMode() == DisplayMode::High16Colours ||
        values.displayMode() == DisplayMode::Low16Colours) {
        // Without the chunk files the screen could not come back: then nothing is drawn.
        if (!windows.saveWholeScreen()) {
            mouse.mouseShow();
            return;
        }
        // The points come at a steady pace, a batch every batchSeconds, whatever the
        // machine's speed, and between batches the host waits (a key cuts the wait short).
        double batchEnd = clock.monotonicSeconds();
        for (bool ended = false; !ended;) {
            for (int point = 0; point < pointsPerBatch && !ended; ++point) {
                const double x = clock.randomUnit() * screen_geometry::kWidth;
                const double y = clock.randomUnit() * screen_geometry::kHeight;
                // Rounding halves to even makes colours 0 and 15 half as frequent as the
                // others.
                const int colour = static_cast<int>(std::nearbyint(clock.randomUnit() * 15.0));
                machine.display.setPixel(x, y, colour);
                // The key that ends the screensaver is consumed here.
                ended = !machine.keyboard.pollKey().empty();
            }
            if (ended) {
                break;
            }
            // A host that fell behind by more than a batch starts the pace afresh.
            const double now = clock.monotonicSeconds();
            batchEnd = std::max(batchEnd + batchSeconds, now - batchSeconds);
            if (batchEnd > now) {
                clock.sleepSeconds(batchEnd - now);
            }
        }
        windows.restoreWholeScreen();
    }
    mouse.mouseShow();
}

}  // namespace dovrin
