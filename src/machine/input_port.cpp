// The type-ahead buffer and the mouse state, filled from the host's events.
#include "machine/input_port.h"

#include <algorithm>

#include "machine/keys.h"
#include "machine/screen_geometry.h"

namespace dovrin {

namespace {

// The pointer stays on the 640x480 desktop, as the mouse driver keeps it inside its range.
constexpr int16_t kMaxPointerX = screen_geometry::kLastColumn;
constexpr int16_t kMaxPointerY = screen_geometry::kLastRow;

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

void InputPort::releaseHeldKeys(std::size_t count) {
    for (; count > 0 && !heldKeys_.empty(); --count) {
        bufferKey(heldKeys_.front().key);
        heldKeys_.pop_front();
    }
}

void InputPort::bufferKey(const KeyStroke& key) {
    // A full buffer drops the new key, as the BIOS does (it would beep); a held key always
    // finds room, since it was counted in the buffer.
    if (typeAhead_.size() < static_cast<std::size_t>(kTypeAheadCapacity)) {
        typeAhead_.push_back(key);
    } else {
        host_.keyDropped(key);
    }
}

void InputPort::apply(const InputEvent& event) {
    // Escape and Tab act on the shell itself, so they are never held for a script.
    constexpr uint8_t kEscape = keyStroke(Key::Escape).code;
    constexpr uint8_t kTab = keyStroke(Key::Tab).code;
    switch (event.kind) {
        case InputKind::Key:
            if (holding_ && event.key.code != kEscape && event.key.code != kTab) {
                // Held keys count as keys in the buffer, which drops a key when full.
                if (typeAhead_.size() + heldKeys_.size() <
                    static_cast<std::size_t>(kTypeAheadCapacity)) {
                    heldKeys_.push_back({event.key, stampSeconds()});
                } else {
                    host_.keyDropped(event.key);
                }
                break;
            }
            releaseHeldKeys(heldKeys_.size());
            bufferKey(event.key);
            break;
        case InputKind::MouseMove:
        case InputKind::MouseButtonDown:
        case InputKind::MouseButtonUp:
            // Behind a button change that no read has seen, mouse events wait their turn.
            if (buttonUnseen_ || !mouseBacklog_.empty()) {
                keepMouseEvent(event);
            } else {
                applyMouse(event);
            }
            break;
    }
}

void InputPort::applyMouse(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key:
            break;
        case InputKind::MouseMove:
            mouseX_ = std::clamp<int16_t>(event.x, 0, kMaxPointerX);
            mouseY_ = std::clamp<int16_t>(event.y, 0, kMaxPointerY);
            break;
        case InputKind::MouseButtonDown:
            mouseButtons_ = static_cast<uint16_t>(mouseButtons_ | mouseButtonBit(event.button));
            buttonPresses_ =
                static_cast<uint16_t>(buttonPresses_ | static_cast<uint16_t>(event.button));
            buttonUnseen_ = true;
            unseenPress_ = true;
            break;
        case InputKind::MouseButtonUp:
            mouseButtons_ = static_cast<uint16_t>(mouseButtons_ & ~mouseButtonBit(event.button));
            buttonUnseen_ = true;
            unseenPress_ = false;
            break;
    }
}

void InputPort::keepMouseEvent(const InputEvent& event) {
    if (event.kind == InputKind::MouseMove && !mouseBacklog_.empty() &&
        mouseBacklog_.back().kind == InputKind::MouseMove) {
        mouseBacklog_.back() = event;
        return;
    }
    if (mouseBacklog_.size() >= kMouseBacklogCapacity) {
        // Full: the oldest change is applied over the unseen one, as a driver read too
        // seldom would show them.
        advanceMouseBacklog();
    }
    mouseBacklog_.push_back(event);
}

void InputPort::advanceMouseBacklog() {
    while (!mouseBacklog_.empty()) {
        const InputEvent event = mouseBacklog_.front();
        mouseBacklog_.pop_front();
        applyMouse(event);
        if (event.kind != InputKind::MouseMove) {
            return;
        }
    }
}

}  // namespace dovrin
