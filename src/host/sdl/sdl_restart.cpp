// The window host's restart of the shell: Ctrl+R, and the changes that --watch sees.
#include <cmath>

#include "host/common/restart.h"
#include "host/sdl/sdl_host.h"

namespace dovrin {

void SdlHost::requestRestart() {
    // A changed file already waiting keeps its path.
    if (!restartWanted_) {
        restartWanted_ = std::filesystem::path{};
    }
}

void SdlHost::checkRestart(double nowSeconds) {
    if (watcher_) {
        if (std::optional<std::filesystem::path> changed = watcher_->poll(nowSeconds)) {
            restartWanted_ = std::move(changed);
        }
    }
    // A request made too early stays for a later call: after a restart at 10.0, one at 10.4 waits
    // until 11.0.
    if (!restartWanted_ || nowSeconds < lastRestartSeconds_ + kLeastRestartIntervalSeconds) {
        return;
    }
    lastRestartSeconds_ = nowSeconds;
    const std::filesystem::path changed = std::move(*restartWanted_);
    // Moving the path out leaves the optional engaged; without the reset the same request would
    // fire again.
    restartWanted_.reset();
    throw RestartRequested(changed);
}

double SdlHost::restartWakeSeconds() const {
    double wake = watcher_ ? watcher_->nextLookSeconds() : INFINITY;
    if (restartWanted_) {
        // Before the first restart this is minus infinity, so the wait ends at once.
        wake = std::min(wake, lastRestartSeconds_ + kLeastRestartIntervalSeconds);
    }
    return wake;
}

}  // namespace dovrin
