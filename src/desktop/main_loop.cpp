// One pass of the desktop's main loop: the mouse, one statement of the current script, the
// keyboard and what the key means, and the mouse buttons; then the frame for the host and,
// when nothing can happen before input or a deadline, the host's wait.
#include <cmath>
#include <limits>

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
    // A key or a button is work for the next pass, and so is any change: a script that
    // polls counts as idle only after a run of passes that changed nothing.
    const uint64_t effects = scripts.effectCount();
    const uint64_t serial = machine.display.frameSerial();
    const bool quiet = effects == lastEffectCount_ && serial == lastFrameSerial_ &&
                       values.currentScript == lastScript_;
    lastEffectCount_ = effects;
    lastFrameSerial_ = serial;
    lastScript_ = values.currentScript;
    quietPasses_ = quiet ? std::min(quietPasses_ + 1, kQuietPassesBeforeIdle) : 0;
    if (!values.lastKey.empty() || values.mouseButtons != 0 || machine.input.keyPending()) {
        return;
    }

    const ScriptWait wait = scripts.nextWait();
    if (wait.kind == ScriptWait::Kind::Busy && quietPasses_ < kQuietPassesBeforeIdle) {
        return;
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
            wake = now + kPollingIdleSeconds;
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

double Shell::screensaverDeadline(double nowSeconds) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (values.screensaverEnabled != 1 || windows.fullScreenActive != 0 ||
        windows.focusedWindow != 0) {
        return kNever;
    }
    const float idleClock = values.idleClock;
    const int16_t idleSeconds = values.idleSeconds;
    // The same test as the pass makes, strictly greater, in single precision.
    const auto due = [&](float timeOfDay) { return timeOfDay - idleClock > idleSeconds; };
    const float nowOfDay = machine.clock.timeOfDayAt(nowSeconds);
    if (due(nowOfDay)) {
        return nowSeconds;
    }
    // Past midnight the difference stays negative until the clock comes round again.
    double remaining = static_cast<double>(idleClock) + idleSeconds - nowOfDay;
    if (remaining < 0) {
        remaining += Clock::kSecondsPerDay;
    }
    return machine.clock.firstMonotonicWhen(nowSeconds + remaining, due);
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
        windows.windowRequest("close", 0, 0, 0, 0, 0, "", 0);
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

void Shell::dispatchClick(int16_t, int16_t, int16_t) {
    // Clicks on icons and windows are not handled yet.
}

}  // namespace dovrin
