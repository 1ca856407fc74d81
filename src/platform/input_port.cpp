// The type-ahead buffer and the mouse state, filled from the host's events.
#include "platform/input_port.h"

#include <algorithm>

namespace dovrin {

namespace {

// The pointer stays on the 640x480 desktop, as the mouse driver keeps it inside its range.
constexpr int16_t kMaxPointerX = 639;
constexpr int16_t kMaxPointerY = 479;

}  // namespace

void InputPort::pumpHost() {
    while (auto event = host_.pollInput()) {
        apply(*event);
    }
}

KeyStroke InputPort::takeKey() {
    KeyStroke key = typeAhead_.front();
    typeAhead_.pop_front();
    return key;
}

void InputPort::apply(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key:
            // A full buffer drops the new key, as the BIOS does (it would beep).
            if (typeAhead_.size() < static_cast<std::size_t>(kTypeAheadCapacity)) {
                typeAhead_.push_back(event.key);
            } else {
                host_.keyDropped(event.key);
            }
            break;
        case InputKind::MouseMove:
            mouseX_ = std::clamp<int16_t>(event.x, 0, kMaxPointerX);
            mouseY_ = std::clamp<int16_t>(event.y, 0, kMaxPointerY);
            break;
        case InputKind::MouseButtonDown:
            mouseButtons_ =
                static_cast<uint16_t>(mouseButtons_ | static_cast<uint16_t>(event.button));
            buttonPresses_ =
                static_cast<uint16_t>(buttonPresses_ | static_cast<uint16_t>(event.button));
            break;
        case InputKind::MouseButtonUp:
            mouseButtons_ =
                static_cast<uint16_t>(mouseButtons_ & ~static_cast<uint16_t>(event.button));
            break;
    }
}

}  // namespace dovrin
