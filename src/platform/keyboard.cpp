// Placeholder implementation; replaced by the real one.
#include "platform/keyboard.h"

namespace dovrin {

std::string Keyboard::pollKey() { return ""; }
bool Keyboard::keyPending() { return false; }

}  // namespace dovrin
