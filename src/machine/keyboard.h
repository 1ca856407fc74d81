// The keyboard as the shell reads it: a non-waiting poll that returns the key as text.
#pragma once

#include <string>

#include "machine/input_port.h"

namespace dovrin {

class Keyboard {
public:
    explicit Keyboard(InputPort& port) : port_(port) {}

    // "" when no key is waiting; one character for an ordinary key (Escape 27, Tab 9,
    // Enter 13); two for an extended key, NUL and then the scan code (up arrow 72).
    std::string pollKey();
    // The same poll, leaving its text in `key`; with no key waiting it only empties `key`, so
    // a poll in every main-loop pass builds no string.
    void pollKey(std::string& key) {
        port_.pump();
        if (!port_.keyPending()) {
            key.clear();
            return;
        }
        takeKey(key);
    }

    // Whether a key is waiting, without taking it.
    bool keyPending();

private:
    // Takes the oldest buffered key into `key` as its text.
    void takeKey(std::string& key);

    InputPort& port_;
};

}  // namespace dovrin
