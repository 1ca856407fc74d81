// The shell's construction and its run from startup to the end of the main loop.
#include "desktop/shell.h"

#include "windows/shutdown_sequence.h"

namespace dovrin {

Shell::Shell(Host& host, std::filesystem::path driveRoot)
    : machine(host, std::move(driveRoot)),
      windows(machine, values),
      scripts(machine, windows, values),
      lister(machine),
      images(machine),
      viewer(machine, windows, values) {}

ExitReason Shell::run() {
    // The host's clock is the shell's again whenever the run ends.
    HostLink& host = machine.host;
    host.resume();
    try {
        if (const std::optional<ExitReason> ended = startup()) {
            host.catchUp();
            return *ended;
        }
        boot();
        showDesktop();
        if (!settings.launchAfterBoot.empty()) {
            scripts.launchFile(machine.dos.currentPath() + "\\desk\\" + settings.launchAfterBoot);
        }
        runMainLoop();
    } catch (const HostStopped&) {
        host.takeTimeAfterStop();
        exitReason_ = ExitReason::Stopped;
        return *exitReason_;
    }
    host.catchUp();
    // The statement "system" ends the program through its own sequence.
    if (!exitReason_) {
        exitReason_ = ExitReason::Shutdown;
    }
    return *exitReason_;
}

void Shell::finishStoppedRun() {
    machine.dos.closeAllFiles();
    emptyTmpFolder(machine);
}

}  // namespace dovrin
