// The random-pixel screensaver, which keeps the screen in the chunk files while it runs.
#include <cmath>

#include "desktop/shell.h"

namespace dovrin {

void Shell::runScreensaver() {
    MouseDriver& mouse = machine.mouse;
    Clock& clock = machine.clock;
    mouse.mouseHide();
    // Mode 7 uses the 640x480 range as well; the points off its smaller screen are ignored.
    if (values.displayMode == 12 || values.displayMode == 7) {
        // Without the chunk files the screen could not come back: then nothing is drawn.
        if (!windows.saveWholeScreen()) {
            mouse.mouseShow();
            return;
        }
        for (;;) {
            const double x = clock.randomUnit() * 640.0;
            const double y = clock.randomUnit() * 480.0;
            // Rounding halves to even makes colours 0 and 15 half as frequent as the others.
            const int colour = static_cast<int>(std::nearbyint(clock.randomUnit() * 15.0));
            machine.display.setPixel(x, y, colour);
            // The key that ends the screensaver is consumed here.
            if (!machine.keyboard.pollKey().empty()) {
                break;
            }
        }
        windows.restoreWholeScreen();
    }
    mouse.mouseShow();
}

}  // namespace dovrin
