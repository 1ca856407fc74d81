// The signals that end the window host as a closed window does: SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU and SIGXFSZ. Each is noted by a handler
// and the host stops at its next look, so the shell empties tmp and a running program is
// ended, whichever of them came.
#pragma once

#include <signal.h>

#include <array>

namespace dovrin {

class StopSignals {
public:
    // Installs the handlers (SDL is told to install none of its own).
    StopSignals();
    // Puts back what was there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first of the signals that came, 0 for none.
    static int received();

private:
    static constexpr std::size_t kCount = 10;
    std::array<struct sigaction, kCount> before_{};
};

}  // namespace dovrin
