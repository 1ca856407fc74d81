// The window host's stop signals, noted in the one flag a signal handler may set.
#include "host/sdl/stop_signals.h"

#include <signal.h>

#include <array>

namespace dovrin {

namespace {

constexpr std::array<int, 10> kStopSignals = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1,
                                              SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ};

// The first stop signal that came; a handler may touch nothing else.
volatile sig_atomic_t gStopSignal =
    0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void noteStopSignal(int signal) {
    if (gStopSignal == 0) {
        gStopSignal = signal;
    }
}

}  // namespace

StopSignals::StopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, so that a wait the signal falls into ends at once.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], &action, &before_[i]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], &before_[i], nullptr);
    }
}

int StopSignals::received() {
    return gStopSignal;
}

}  // namespace dovrin
