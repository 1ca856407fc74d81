// One pass of the desktop's main loop: the mouse, one statement of the current script, the
// keyboard and what the key means, and the mouse buttons.
#include "desktop/shell.h"

namespace dovrin {

namespace {

constexpr char kEscape = 27;
constexpr char kTab = 9;

}  // namespace

void Shell::mainLoopPass() {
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

void Shell::dispatchClick(int16_t, int16_t, int16_t) {
    // Clicks on icons and windows are not handled yet.
}

}  // namespace dovrin
