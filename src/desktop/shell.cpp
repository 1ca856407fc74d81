// Placeholder implementation; replaced by the real one.
#include "desktop/shell.h"

namespace dovrin {

Shell::Shell(Host& host, std::filesystem::path driveRoot)
    : machine(host, std::move(driveRoot)),
      windows(machine, values),
      scripts(machine, windows, values) {}
ExitReason Shell::run() { return ExitReason::Stopped; }
ExitReason Shell::startup() { return ExitReason::Running; }
void Shell::boot() {}
void Shell::showDesktop() {}
void Shell::mainLoopPass() {}

}  // namespace dovrin
