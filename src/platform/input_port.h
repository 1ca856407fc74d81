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

    explicit InputPort(Host& host) : host_(host) {}

    // Moves every pending host event into the buffer and the mouse state.
    void pump();

    bool keyPending() const { return !typeAhead_.empty(); }
    // Takes the oldest buffered key; call only when keyPending().
    KeyStroke takeKey();

    int16_t mouseX() const { return mouseX_; }
    int16_t mouseY() const { return mouseY_; }
    uint16_t mouseButtons() const { return mouseButtons_; }  // bit 0 left, bit 1 right

    Host& host() { return host_; }

private:
    void apply(const InputEvent& event);

    Host& host_;
    std::deque<KeyStroke> typeAhead_;
    int16_t mouseX_ = 0;
    int16_t mouseY_ = 0;
    uint16_t mouseButtons_ = 0;
};

}  // namespace dovrin
