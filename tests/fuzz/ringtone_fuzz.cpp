// The ring-tone converter: any text and tempo give a music string that the parser reads
// without faults, starting with the tempo.
#include <string>

#include "fuzz_support.h"
#include "machine/music_player.h"
#include "script/ringtone_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    if (size < 2) {
        return 0;
    }
    const auto tempo = static_cast<int16_t>(data[0] | (data[1] << 8));
    const std::string_view text = fuzz::asText(data + 2, size - 2);
    const std::string music = convertRingtone(tempo, text);
    fuzz::check(music.rfind("T" + std::to_string(tempo), 0) == 0, "no tempo first");
    fuzz::check(music.size() <= 64 + 16 * text.size(), "the music grows out of proportion");
    MusicState state;
    parseMusic(music, state);
    return 0;
}
