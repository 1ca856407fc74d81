// Placeholder implementation; replaced by the real one.
#include "platform/input_port.h"

namespace dovrin {

void InputPort::pump() {
    while (auto event = host_.pollInput()) {
        apply(*event);
    }
}

KeyStroke InputPort::takeKey() {
    KeyStroke key = typeAhead_.front();
    typeAhead_.pop_front();
    return key;
}

void InputPort::apply(const InputEvent&) {}

}  // namespace dovrin
