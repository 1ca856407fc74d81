// The boot sequence: the two messages, the boot script and the idle clock.
#include <algorithm>

#include "desktop/shell.h"
#include "script/tokenizer.h"

namespace dovrin {

void Shell::bootPause(double seconds) {
    if (settings.bootWaits == BootWaits::Kept) {
        machine.clock.sleepSeconds(seconds);
    }
}

void Shell::boot() {
    DisplayDevice& display = machine.display;
    Clock& clock = machine.clock;
    windows.drawText(0, 0, "ok", 15, 0);
    bootPause(1);
    windows.drawText(0, 20, "booting...", 15, 0);
    bootPause(2);
    display.fillBox(0, 0, 100, 40, 3);

    // Only loaded here; its statements run in the main loop.
    scripts.launchFile(machine.dos.currentPath() + "\\desk\\" + settings.bootScriptName);
    bootPause(2);
    display.clearScreen();

    // idleSeconds is 16-bit: more than 546 minutes saturates at 32767 seconds (and a large
    // negative entry at -32768) instead of wrapping.
    const double idleSeconds =
        std::clamp(config.number(ConfigEntry::IdleMinutes) * 60, -32768.0, 32767.0);
    values.configureScreensaver(roundToInt16(config.number(ConfigEntry::Screensaver)),
                                roundToInt16(idleSeconds));
    values.noteActivity(clock);
}

}  // namespace dovrin
