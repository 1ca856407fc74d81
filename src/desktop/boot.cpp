// The boot sequence: the two messages, the boot script and the idle clock.
#include "desktop/screensaver.h"
#include "desktop/shell.h"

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

    const double enabledEntry = config.number(ConfigEntry::Screensaver);
    const double idleMinutesEntry = config.number(ConfigEntry::IdleMinutes);
    const screensaver::Settings settings = screensaver::settingsOf(enabledEntry, idleMinutesEntry);
    values.configureScreensaver(settings.enabled, settings.idleSeconds);
    values.noteActivity(clock);
}

}  // namespace dovrin
