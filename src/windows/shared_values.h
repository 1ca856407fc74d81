// The values that several subsystems read and write in the single-threaded shell. The Shell
// owns the one instance and hands a reference to each subsystem that needs it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_geometry.h"

namespace dovrin {

struct SharedValues {
    int16_t currentScript = 0;  // script slot stepped in this pass, 1-5; 0 = none
    float idleClock = 0;        // seconds since midnight of the last user activity
    DisplayMode displayMode = DisplayMode::Text;  // as configured, also a mode none sets
    std::string lastKey;        // what the keyboard poll returned in the latest pass
    int16_t mouseX = 0;
    int16_t mouseY = 0;
    int16_t mouseButtons = 0;
    int16_t screensaverEnabled = 0;  // 1 = on
    int16_t idleSeconds = 0;         // idle time before the screensaver
    bool programEnded = false;       // set by the shutdown; the main loop stops at once
};

}  // namespace dovrin
