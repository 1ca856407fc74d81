// The boot sequence: the two messages, the boot script and the idle clock.
#include "desktop/screensaver.h"
#include "desktop/shell.h"

namespace dovrin {

void Shell::bootPause(double seconds) {
    if (bootWaits == BootWaits::Kept) {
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
    scripts.launchFile(machine.dos.currentPath() + "\\desk\\" + bootScriptName);
    bootPause(2);
    display.clearScreen();

    const double enabledEntry = config.number(6);
    const double idleMinutesEntry = config.number(7);
    const screensaver::Settings settings = screensaver::settingsOf(enabledEntry, idleMinutesEntry);
    values.screensaverEnabled = settings.enabled;
    values.idleSeconds = settings.idleSeconds;
    values.idleClock = clock.secondsSinceMidnight();
}

}  // namespace dovrin
