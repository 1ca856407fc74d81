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
    if (!restartWanted_ || nowSeconds < lastRestartSeconds_ + kLeastRestartIntervalSeconds) {
        return;
    }
    lastRestartSeconds_ = nowSeconds;
    const std::filesystem::path changed = std::move(*restartWanted_);
    restartWanted_.reset();
    startNextShellWithThePointer();
    throw RestartRequested(changed);
}

void SdlHost::startNextShellWithThePointer() {
    // A new shell's mouse starts at (0, 0) with no button down; the event that the ending
    // shell took last counts as taken, since it is lost with it.
    std::deque<InputEvent> start;
    InputEvent move;
    move.kind = InputKind::MouseMove;
    move.x = shellPointer_.x;
    move.y = shellPointer_.y;
    start.push_back(move);
    for (MouseButton which : {MouseButton::Left, MouseButton::Right}) {
        if ((shellButtons_ & static_cast<uint16_t>(which)) != 0) {
            InputEvent press;
            press.kind = InputKind::MouseButtonDown;
            press.button = which;
            start.push_back(press);
        }
    }
    pending_.insert(pending_.begin(), start.begin(), start.end());
    shellPointer_ = ScreenPoint{};
    shellButtons_ = 0;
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
