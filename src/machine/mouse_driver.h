// The mouse driver's four functions: reset, show, hide and the state of pointer and buttons.
// The pointer is never drawn into the framebuffer; the host draws it over the picture.
#pragma once

#include <cstdint>

#include "machine/input_port.h"

namespace dovrin {

struct MouseStatus {
    int16_t x = 0;
    int16_t y = 0;
    int16_t buttons = 0;  // bit 0 left, bit 1 right; 0 = no button down
};

class MouseDriver {
public:
    explicit MouseDriver(InputPort& port) : port_(port) {}

    // 0 when no mouse is installed, non-zero otherwise; hides the pointer (counter -1).
    int16_t mouseReset();
    // Raises the counter by one, never above 0.
    void mouseShow();
    // Lowers the counter by one.
    void mouseHide();
    // A press and its release that came between two reads are seen by two reads in turn.
    MouseStatus mouseState() {
        port_.pump();
        port_.readMouse();
        return MouseStatus{port_.mouseX(), port_.mouseY(),
                           static_cast<int16_t>(port_.mouseButtons() & kMouseButtonBits)};
    }

    // The buttons (bit 0 left, bit 1 right) pressed since the last call, including presses
    // already released, as the driver's button-press counts (function 5) report them; 0 for
    // none. Reads pending input first; the button change shown counts as seen.
    int16_t takeButtonPresses() {
        port_.pump();
        return static_cast<int16_t>(port_.takeButtonPresses() & kMouseButtonBits);
    }

    int16_t counter() const { return counter_; }
    bool visible() const { return counter_ == 0; }

private:
    InputPort& port_;
    int16_t counter_ = -1;  // the pointer shows only at 0
};

}  // namespace dovrin
