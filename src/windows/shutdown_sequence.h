// The orderly end of the shell, shared by Escape on the desktop and the statement "system":
// every second screen row darkened, a pause, the wait message, \tmp emptied, a last mode.
#pragma once

namespace dovrin {

class Machine;

// The two ways the shell ends differ only in their last steps: "system" clears the screen
// before its message and leaves the machine in text mode, Escape writes the message over
// the darkened desktop and leaves it in mode 7.
enum class ShutdownKind { EscapeOnDesktop, SystemStatement };

// Runs the sequence; the pointer is hidden and stays hidden. The caller ends the program.
void runShutdownSequence(Machine& machine, ShutdownKind kind);

// Deletes every file of \tmp. Files that cannot be deleted are named in one message to the
// host, and the shell ends all the same.
void emptyTmpFolder(Machine& machine);

}  // namespace dovrin
