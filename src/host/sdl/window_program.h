// The dovrin program: the shell in a window until it shuts down or the window is closed.
#pragma once

#include "host/sdl/window_options.h"

namespace dovrin {

// Exit statuses of the program.
enum class WindowExit : int {
    Ended = 0,        // the shell shut down, or the window was closed
    ConfigError = 1,  // the configuration could not be used, or no window could be opened
    BadArguments = 2,
};

// Runs the shell on the window host and returns the exit status.
int runWindowHost(const WindowOptions& options);

}  // namespace dovrin
