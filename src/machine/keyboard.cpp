// The non-waiting key poll over the type-ahead buffer.
#include "machine/keyboard.h"

namespace dovrin {

std::string Keyboard::pollKey() {
    std::string key;
    pollKey(key);
    return key;
}

void Keyboard::takeKey(std::string& key) {
    KeyStroke stroke = port_.takeKey();
    if (stroke.code == 0) {
        key.assign({'\0', static_cast<char>(stroke.scanCode)});
    } else {
        key.assign(1, static_cast<char>(stroke.code));
    }
}

bool Keyboard::keyPending() {
    port_.pump();
    return port_.keyPending();
}

}  // namespace dovrin
