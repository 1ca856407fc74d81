// One pass of the desktop's main loop: the mouse, one statement of the current script, the
// keyboard and what the key means, and the mouse buttons; then the frame for the host and,
// when nothing can happen before input or a deadline, the host's wait.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "desktop/shell.h"

namespace dovrin {

namespace {

constexpr char kEscape = 27;
constexpr char kTab = 9;

}  // namespace

void Shell::waitIfIdle() {
    if (values.programEnded) {
        return;
    }
    // A pass that changed something is followed by another at once, and so is a key or a
    // button: the shell waits only after a run of passes that changed nothing.
    const uint64_t effects = scripts.effectCount();
    const uint64_t serial = machine.display.frameSerial();
    const bool quiet = effects == lastEffectCount_ && serial == lastFrameSerial_ &&
                       values.currentScript == lastScript_;
    lastEffectCount_ = effects;
    lastFrameSerial_ = serial;
    lastScript_ = values.currentScript;
    if (!quiet) {
        quietPasses_ = 0;
        recentCount_ = 0;
        return;
    }
    // Even a "sleep" or an "input" waits only after this run of quiet passes, a fraction of a
    // millisecond, so that a computing script pays for no more than these tests.
    if (quietPasses_ < kQuietPassesBeforeIdle) {
        ++quietPasses_;
        return;
    }
    if (values.currentScript >= 1 && values.currentScript <= ScriptEngine::kSlots) {
        if (recentCount_ == kRecentLines) {
            std::copy(recentLines_.begin() + 1, recentLines_.end(), recentLines_.begin());
            --recentCount_;
        }
        recentLines_[static_cast<std::size_t>(recentCount_++)] =
            scripts.slots[static_cast<std::size_t>(values.currentScript)].programCounter;
    }
    if (!values.lastKey.empty() || values.mouseButtons != 0 || machine.input.keyPending()) {
        return;
    }

    const ScriptWait wait = scripts.nextWait();
    std::optional<double> pollingWait;
    if (wait.kind == ScriptWait::Kind::Busy) {
        pollingWait = pollingWaitSeconds();
        if (!pollingWait) {
            return;
        }
    }
    const double now = machine.clock.monotonicSeconds();
    double wake = std::numeric_limits<double>::infinity();
    switch (wait.kind) {
        case ScriptWait::Kind::Nothing:
            break;
        case ScriptWait::Kind::Until:
            wake = wait.monotonicSeconds;
            break;
        case ScriptWait::Kind::Busy:
            wake = now + *pollingWait;
            break;
    }
    wake = std::min(wake, screensaverDeadline(now));
    if (!(wake > now)) {
        return;
    }
    ++idleWaits_;
    machine.clock.beforeWait();
    machine.host.waitUntil(wake);
}

std::optional<double> Shell::pollingWaitSeconds() const {
    // A key that arrives during the wait is taken by the next pass's keyboard poll and seen
    // by the statement of the pass after it. A polling loop repeats its lines, so the line
    // after the one that runs next is known from the loop's last round: the loop waits once
    // a round, where that line is its "inkey$", for the idle time of the whole round, so that
    // a key is never lost to the wait. A loop without an "inkey$" reads no key and waits
    // after every pass.
    if (recentCount_ == 0) {
        return std::nullopt;
    }
    const int16_t next = recentLines_[static_cast<std::size_t>(recentCount_ - 1)];
    bool pollsKeys = false;
    int lastSeen = -1;  // the latest earlier place of `next`
    for (int i = 0; i < recentCount_; ++i) {
        const int16_t line = recentLines_[static_cast<std::size_t>(i)];
        pollsKeys = pollsKeys || scripts.isKeyPoll(line);
        if (i + 1 < recentCount_ && line == next) {
            lastSeen = i;
        }
    }
    if (!pollsKeys) {
        return kPollingIdleSeconds;
    }
    if (lastSeen < 0 || !scripts.isKeyPoll(recentLines_[static_cast<std::size_t>(lastSeen + 1)])) {
        return std::nullopt;
    }
    const int roundPasses = recentCount_ - 1 - lastSeen;
    return std::min(kPollingIdleSeconds * roundPasses, kLongestPollingWaitSeconds);
}

double Shell::screensaverDeadline(double nowSeconds) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (values.screensaverEnabled != 1 || windows.fullScreenActive != 0 ||
        windows.focusedWindow != 0) {
        return kNever;
    }
    const float idleClock = values.idleClock;
    const int16_t idleSeconds = values.idleSeconds;
    // The same test as the pass makes, strictly greater, in single precision. Past midnight
    // the difference stays negative, and the estimate waits for the clock to come round.
    const auto due = [&](float timeOfDay) { return timeOfDay - idleClock > idleSeconds; };
    return machine.clock
        .wakeTime(
            nowSeconds, due,
            [&](float nowOfDay) { return static_cast<double>(idleClock) + idleSeconds - nowOfDay; })
        .value_or(nowSeconds);
}

void Shell::runMainLoop() {
    while (!values.programEnded) {
        mainLoopPass();
        waitIfIdle();
    }
}

void Shell::mainLoopPass() {
    ++passes_;
    previousMouseX_ = values.mouseX;
    previousMouseY_ = values.mouseY;
    const MouseStatus mouse = machine.mouse.mouseState();
    values.mouseX = mouse.x;
    values.mouseY = mouse.y;
    values.mouseButtons = mouse.buttons;

    if (values.currentScript > 0) {
        scripts.stepScript();
        // The statement "system" ends the program in the middle of the pass.
        if (values.programEnded) {
            return;
        }
    }

    // A statement therefore sees the key of the previous pass.
    machine.keyboard.pollKey(values.lastKey);
    handleKey();
    if (values.programEnded) {
        return;
    }

    if (values.mouseButtons != 0 && windows.fullScreenActive == 0) {
        dispatchClick(values.mouseX, values.mouseY, values.mouseButtons);
    }
    machine.frames.offerFrame();
}

void Shell::handleKey() {
    const std::string& key = values.lastKey;
    if (key.empty()) {
        if (values.screensaverEnabled != 1) {
            return;
        }
        Clock& clock = machine.clock;
        // Across midnight the difference is negative, so the screensaver waits for the next
        // activity to set the idle clock again.
        if (clock.secondsSinceMidnight() - values.idleClock > values.idleSeconds &&
            windows.fullScreenActive == 0 && windows.focusedWindow == 0) {
            runScreensaver();
            values.idleClock = clock.secondsSinceMidnight();
        }
        if (values.mouseX != previousMouseX_ || values.mouseY != previousMouseY_) {
            values.idleClock = clock.secondsSinceMidnight();
        }
        return;
    }

    if (key.size() == 1 && key[0] == kEscape) {
        if (windows.focusedWindow == 0) {
            shutdown();
            return;
        }
        windows.closeFocusedWindow();
        // With no current script (an earlier Escape lowered it to 0) there is no slot to
        // free and nothing to lower.
        if (values.currentScript >= 1 && values.currentScript <= ScriptEngine::kSlots) {
            scripts.freeScriptSlot(values.currentScript);
            values.currentScript = static_cast<int16_t>(values.currentScript - 1);
        }
        values.idleClock = machine.clock.secondsSinceMidnight();
        return;
    }

    if (key.size() == 1 && key[0] == kTab) {
        // Tab is never passed on to a script.
        values.lastKey.clear();
        windows.toggleFullScreen();
        return;
    }

    values.idleClock = machine.clock.secondsSinceMidnight();
}

}  // namespace dovrin
