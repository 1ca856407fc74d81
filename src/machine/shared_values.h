// The values that several subsystems read and change in the single-threaded shell: the
// current script, the focus and the window count, the input of the latest pass, the idle
// clock and the configured display and screensaver. The Shell owns the one instance and hands
// a reference to each subsystem that needs it.
//
// The fields change only through the operations below, each named for what it means, and
// every operation checks (in a debug build) that the focus, the window count and the current
// script still agree. The values are plain 16-bit numbers, positions and slots that the
// layers above give their meaning, so they live at the bottom, where every subsystem that
// reads or changes them can reach them.
#pragma once

#include <cstdint>
#include <string>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/screen_geometry.h"

namespace dovrin {

class Clock;

class SharedValues {
public:
    static constexpr int16_t kScriptSlots = 5;      // script slots 1-5
    static constexpr int16_t kWindowPositions = 5;  // window positions 1-5 above the desktop

    int16_t currentScript() const { return currentScript_; }
    int16_t focusedWindow() const { return focusedWindow_; }
    int16_t windowCount() const { return windowCount_; }
    int16_t fullScreenActive() const { return fullScreenActive_; }
    float idleClock() const { return idleClock_; }
    DisplayMode displayMode() const { return displayMode_; }
    const std::string& lastKey() const { return lastKey_; }
    int16_t mouseX() const { return mouseX_; }
    int16_t mouseY() const { return mouseY_; }
    int16_t mouseButtons() const { return mouseButtons_; }
    int16_t screensaverEnabled() const { return screensaverEnabled_; }
    int16_t idleSeconds() const { return idleSeconds_; }
    bool programEnded() const { return programEnded_; }

    // The focus. A window given the focus makes its owner (0 for none) the current script;
    // the desktop given the focus leaves no script current.
    void focusWindow(int16_t position, int16_t owner);
    void focusDesktop();
    // The focus alone moves, the current script stays: a window opened, raised or closed.
    void moveFocus(int16_t position);

    // The window count: a window opened (at the lowest free position) counts one more and
    // takes the focus; a window closed counts one less and the focus goes one position down.
    // `restoreWindows` puts both back as they were before an operation that could not finish.
    void windowOpened(int16_t position);
    void windowClosed();
    void restoreWindows(int16_t count, int16_t focus);
    void showFullScreen(bool shown);

    // A script made current (launched, or the owner of the window on top after a program
    // run), and the current script lowered by one after "end" and Escape.
    void makeScriptCurrent(int16_t slot);
    void lowerCurrentScript();

    // User activity (a key, a pointer move, a drag, a program run, "end", the viewer closed):
    // the idle clock starts again at the time of day.
    void noteActivity(Clock& clock);

    // The input of a pass: the mouse state and the keyboard's poll into lastKey. A statement
    // that reads the key takes it, and so does Tab, which no script sees.
    void noteMouse(const MouseStatus& mouse) {
        mouseX_ = mouse.x;
        mouseY_ = mouse.y;
        mouseButtons_ = mouse.buttons;
    }
    void pollKeyboard(Keyboard& keyboard) { keyboard.pollKey(lastKey_); }
    void takeKey() { lastKey_.clear(); }

    // The configuration's display mode and screensaver, set at startup and boot.
    void configureDisplay(DisplayMode mode) { displayMode_ = mode; }
    void configureScreensaver(int16_t enabled, int16_t idleSeconds);
    // The shutdown ran: the main loop stops at once.
    void endProgram() { programEnded_ = true; }

private:
    // The focus lies on the desktop or a window on the screen, the window count on the
    // positions, the current script on the slots, and the full-screen view shows a window.
    void checkAgreement() const;

    int16_t currentScript_ = 0;     // script slot stepped in this pass, 1-5; 0 = none
    int16_t focusedWindow_ = 0;     // 0 = the desktop has the focus
    int16_t windowCount_ = 0;       // windows on the screen; also the top position
    int16_t fullScreenActive_ = 0;  // 1 = the full-screen view is showing
    float idleClock_ = 0;           // seconds since midnight of the last user activity
    DisplayMode displayMode_ = DisplayMode::Text;  // as configured, also a mode none sets
    std::string lastKey_;  // what the keyboard poll returned in the latest pass
    int16_t mouseX_ = 0;
    int16_t mouseY_ = 0;
    int16_t mouseButtons_ = 0;
    int16_t screensaverEnabled_ = 0;  // 1 = on
    int16_t idleSeconds_ = 0;         // idle time before the screensaver
    bool programEnded_ = false;       // set by the shutdown; the main loop stops at once
};

}  // namespace dovrin
