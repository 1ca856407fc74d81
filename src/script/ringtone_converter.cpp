// The ring-tone converter. A token is read by position: its first character is the duration,
// its last the octave (or "-" for a pause), and the note letter stands next to its "#" or
// second; whatever stands there is copied, so a malformed token becomes a command the music
// player drops.
#include "script/ringtone_converter.h"

#include <cstddef>

namespace dovrin {

namespace {

bool isNoteLetter(char c) {
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

// The number that one character spells, as numericValue reads it: a digit is itself; a sign,
// a point, an ampersand or anything else alone spells no digits and reads 0.
int characterValue(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

std::string repeated(char c, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

std::string convertToken(std::string_view token) {
    if (token.empty()) {
        return {};
    }
    const char duration = token.front();
    const char octave = token.back();

    std::string note;
    std::string sharp;
    const std::size_t sharpAt = token.find('#');
    if (sharpAt != std::string_view::npos) {
        sharp = "#";
        if (sharpAt + 1 < token.size() && isNoteLetter(token[sharpAt + 1])) {
            note = token.substr(sharpAt + 1, 1);
        } else if (sharpAt > 0) {
            note = token.substr(sharpAt - 1, 1);
        } else {
            // A leading "#" with no note letter after it has nothing to fall back to: the
            // token gives only its length and octave shifts, so no lone "#" reaches the
            // player (which would drop the rest of the tune).
            sharp.clear();
        }
    } else if (token.size() > 1) {
        note = token.substr(1, 1);
    }

    if (octave == '-') {
        return "P" + std::to_string(2 * characterValue(duration));
    }

    std::string length =
        characterValue(duration) != 0 ? "L" + std::string(1, duration) : std::string(1, duration);
    if (length == "#") {
        length.clear();
    }
    const int shifts = characterValue(octave) - 1;
    return repeated('>', shifts) + length + note + sharp + repeated('<', shifts);
}

}  // namespace

std::string convertRingtone(int16_t tempo, std::string_view text) {
    std::string music = "T" + std::to_string(tempo) + " ";
    std::string token;
    auto endToken = [&] {
        music += convertToken(token);
        music += ' ';
        token.clear();
    };
    for (const char c : text) {
        if (c == ' ') {
            endToken();
        } else if (c != '.') {
            token += c;
        }
    }
    // The blank that ends the text ends its last token.
    endToken();
    return music;
}

}  // namespace dovrin
