// The orderly end of the desktop on Escape: darkened screen, message, empty tmp, mode 7.
#include "desktop/shell.h"
#include "windows/shutdown_sequence.h"

namespace dovrin {

void Shell::shutdown() {
    runShutdownSequence(machine, ShutdownKind::EscapeOnDesktop);
    values.endProgram();
    exitReason_ = ExitReason::Shutdown;
}

}  // namespace dovrin
