// The PC's input hardware: the keyboard's type-ahead buffer and the mouse's position and
// buttons, filled from the host's input events whenever a device polls.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host.h"

namespace dovrin {

class InputPort {
public:
    static constexpr int kTypeAheadCapacity = 15;  // keys the BIOS buffer holds; more are dropped

    explicit InputPort(Host& host) : host_(host), quiet_(host.quietClock()) {}

    // Moves every pending host event into the buffer and the mouse state. While the host's
    // quiet clock says nothing can arrive, the poll only adds its cost to that clock, exactly
    // as the host's own poll would, and makes no virtual call.
    void pump() {
        if (!pollQuietly()) {
            pumpHost();
        }
    }

    // The host's monotonic time, through the quiet clock while nothing can happen.
    double monotonicSeconds() {
        return pollQuietly() ? quiet_->nowSeconds : host_.monotonicSeconds();
    }

    bool keyPending() const { return !typeAhead_.empty(); }
    // Takes the oldest buffered key; call only when keyPending().
    KeyStroke takeKey();

    int16_t mouseX() const { return mouseX_; }
    int16_t mouseY() const { return mouseY_; }
    uint16_t mouseButtons() const { return mouseButtons_; }  // bit 0 left, bit 1 right
    // The buttons pressed since the last call, even those released again meanwhile, as the
    // driver's press counters keep them; clears them.
    uint16_t takeButtonPresses() {
        const uint16_t presses = buttonPresses_;
        buttonPresses_ = 0;
        return presses;
    }

    Host& host() { return host_; }

private:
    // One poll on the quiet clock; false when there is none or the host must be asked.
    bool pollQuietly() { return quiet_ != nullptr && quiet_->pollQuietly(); }
    void pumpHost();
    void apply(const InputEvent& event);

    Host& host_;
    QuietClock* quiet_;  // nullptr when the host has none
    std::deque<KeyStroke> typeAhead_;
    int16_t mouseX_ = 0;
    int16_t mouseY_ = 0;
    uint16_t mouseButtons_ = 0;
    uint16_t buttonPresses_ = 0;  // buttons pressed since takeButtonPresses
};

}  // namespace dovrin
