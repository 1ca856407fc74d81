// The non-waiting key poll over the type-ahead buffer.
#include "platform/keyboard.h"

namespace dovrin {

std::string Keyboard::pollKey() {
    port_.pump();
    if (!port_.keyPending()) {
        return "";
    }
    KeyStroke key = port_.takeKey();
    if (key.code == 0) {
        return std::string{'\0', static_cast<char>(key.scanCode)};
    }
    return std::string(1, static_cast<char>(key.code));
}

bool Keyboard::keyPending() {
    port_.pump();
    return port_.keyPending();
}

}  // namespace dovrin
