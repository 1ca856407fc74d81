// A whole shell on a headless host over the fuzz drive, run for a few virtual seconds, with
// the checks every whole-shell target makes afterwards.
#pragma once

#include "desktop/shell.h"
#include "fuzz_support.h"
#include "host/headless/headless_host.h"

namespace dovrin::fuzz {

inline HeadlessOptions quietOptions(double maxSeconds) {
    HeadlessOptions options;
    options.maxSeconds = maxSeconds;
    return options;
}

// Starts, boots and shows the desktop, then makes up to `passes` main-loop passes (a count
// rather than a time, so that a script printing in every pass costs no more than one that
// waits), until the shell ends or the host's time limit stops it.
inline void runShell(Shell& shell, int passes) {
    try {
        if (shell.startup() != ExitReason::Running) {
            return;
        }
        shell.boot();
        shell.showDesktop();
        for (int pass = 0; pass < passes && !shell.values.programEnded; ++pass) {
            shell.mainLoopPass();
            shell.waitIfIdle();
        }
    } catch (const HostStopped&) {
    }
}

// The tables and counters hold what they may, and nothing beside the drive changed.
inline void checkShell(const Shell& shell, const FuzzDrive& drive) {
    const int16_t windows = shell.windows.windowCount;
    check(windows >= 0 && windows <= 5, "windowCount out of 0-5");
    check(shell.windows.focusedWindow == 0 || shell.windows.focusedWindow == windows,
          "focusedWindow is neither 0 nor the top window");
    check(shell.values.currentScript >= 0 && shell.values.currentScript <= 5,
          "currentScript out of 0-5");
    check(shell.scripts.scriptCount() >= 0 && shell.scripts.scriptCount() <= 5,
          "scriptCount out of 0-5");
    check(shell.listing.listingCount >= 0 && shell.listing.listingCount <= 255,
          "listingCount out of 0-255");
    for (int position = 1; position <= 5; ++position) {
        const bool occupied = shell.windows.windows[static_cast<std::size_t>(position)].owner != 0;
        check(occupied == (position <= windows), "window table and windowCount disagree");
    }
    drive.checkOutsideUnchanged();
}

}  // namespace dovrin::fuzz
