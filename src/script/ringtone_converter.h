// The ring-tone converter: ring-tone text (duration digit, note, octave digit; "-" for a
// pause) turned into a string of the music macro language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

// The tempo at which play.nokia plays its ring tones.
constexpr int16_t kRingtoneTempo = 160;

// "T" and the tempo, then the conversion of every blank-separated token of the text, each
// followed by one blank; dots anywhere in the text are dropped. Never fails: every token
// yields some text, which the music player may still refuse.
std::string convertRingtone(int16_t tempo, std::string_view text);

}  // namespace dovrin
