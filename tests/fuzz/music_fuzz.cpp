// The music parser: notes are finite, the state stays in its ranges, and a string with a bad
// command plays exactly the notes of the part before it.
#include <cmath>

#include "fuzz_support.h"
#include "machine/music_player.h"

namespace {

// Compares the doubles exactly, without a tolerance: both lists come from the same parser over the
// same leading text, so rounding must agree too.
bool sameNotes(const std::vector<dovrin::MusicNote>& a, const std::vector<dovrin::MusicNote>& b) {
    if (a.size() != b.size()) {
        // Equal sizes are settled first, so the loop can index b by a's length.
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].frequencyHz != b[i].frequencyHz || a[i].soundingSeconds != b[i].soundingSeconds ||
            a[i].silentSeconds != b[i].silentSeconds || a[i].mode != b[i].mode) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    const std::string_view music = fuzz::asText(data, size);
    // Fresh for each input, so a failure replays from its bytes alone; parseMusic updates it in
    // place.
    MusicState state;
    const ParsedMusic parsed = parseMusic(music, state);
    fuzz::check(state.octave >= 0 && state.octave <= 6, "octave out of 0-6");
    fuzz::check(state.length >= 1 && state.length <= 64, "length out of 1-64");
    fuzz::check(state.tempo >= 32 && state.tempo <= 255, "tempo out of 32-255");
    for (const MusicNote& note : parsed.notes) {
        // Infinity would pass the sign test alone, hence isfinite; zero is allowed.
        fuzz::check(std::isfinite(note.frequencyHz) && note.frequencyHz >= 0, "bad frequency");
        fuzz::check(std::isfinite(note.soundingSeconds) && note.soundingSeconds >= 0 &&
                        std::isfinite(note.silentSeconds) && note.silentSeconds >= 0,
                    "bad duration");
    }
    if (parsed.badCommandAt) {
        // Checked before the cut below, since substr would quietly clamp a larger offset to the
        // whole string.
        fuzz::check(*parsed.badCommandAt <= music.size(), "bad command beyond the string");
        // A second default state, because reusing the first would start the prefix with the octave
        // and tempo already changed. With a bad command at 5, characters 0 to 4 are parsed again.
        MusicState prefixState;
        const ParsedMusic prefix = parseMusic(music.substr(0, *parsed.badCommandAt), prefixState);
        fuzz::check(!prefix.badCommandAt, "the part before a bad command is bad itself");
        fuzz::check(sameNotes(prefix.notes, parsed.notes),
                    "the part before a bad command plays other notes");
        // Equal notes are not enough: a refused command could still have altered a setting that no
        // later note reveals.
        fuzz::check(prefixState.octave == state.octave && prefixState.length == state.length &&
                        prefixState.tempo == state.tempo &&
                        prefixState.articulation == state.articulation &&
                        prefixState.mode == state.mode,
                    "the part before a bad command leaves another state");
    }
    return 0;
}
