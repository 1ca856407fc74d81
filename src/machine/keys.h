// The keys that the shell itself acts on, as the host delivers them and as the keyboard's
// poll gives them.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/host.h"

namespace dovrin {

enum class Key : uint8_t {
    Enter,       // ends an "input"
    Escape,      // ends a script or the shutdown, leaves the viewer
    Tab,         // the full-screen view on and off
    CursorUp,    // the viewer scrolls
    CursorDown,  // the viewer scrolls
};

// The stroke of the key: a character, or for an extended key 0 and its scan code.
constexpr KeyStroke keyStroke(Key key) {
    switch (key) {
        case Key::Enter:
            return {13, 0};
        case Key::Escape:
            return {27, 0};
        case Key::Tab:
            return {9, 0};
        case Key::CursorUp:
            return {0, 72};
        case Key::CursorDown:
            return {0, 80};
    }
    return {};
}

// The key's text as Keyboard::pollKey gives it: the character, or NUL and the scan code.
constexpr std::string_view keyText(Key key) {
    switch (key) {
        case Key::Enter:
            return "\r";
        case Key::Escape:
            return "\x1b";
        case Key::Tab:
            return "\t";
        case Key::CursorUp:
            return std::string_view("\0H", 2);
        case Key::CursorDown:
            return std::string_view("\0P", 2);
    }
    return {};
}

}  // namespace dovrin
