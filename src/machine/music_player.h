// The music macro language of the PC speaker, read into a list of notes: a pure parser with
// the player's persistent state (octave, length, tempo, articulation, foreground or
// background), so it can be tested without a host.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dovrin {

// Whether a music string holds the caller up until its last note has started (Foreground)
// or only queues its notes (Background).
enum class MusicMode { Foreground, Background };

// How much of each note sounds: Normal 7/8, Legato all of it, Staccato 3/4.
enum class Articulation { Normal, Legato, Staccato };

// The player's state, which lasts from one music string to the next.
struct MusicState {
    int octave = 4;   // 0-6
    int length = 4;   // note value 1-64 (4 is a quarter note)
    int tempo = 120;  // quarter notes a minute, 32-255
    Articulation articulation = Articulation::Normal;
    MusicMode mode = MusicMode::Foreground;
};

// One note or rest. A note lasts soundingSeconds + silentSeconds; the next one starts where it
// ends.
struct MusicNote {
    double frequencyHz = 0;  // 0 for a rest
    double soundingSeconds = 0;
    double silentSeconds = 0;
    MusicMode mode = MusicMode::Foreground;  // the mode in force when the note was read
};

struct ParsedMusic {
    std::vector<MusicNote> notes;
    // Where the first command the player cannot play begins; it and the rest of the string
    // were dropped.
    std::optional<std::size_t> badCommandAt;
};

// Reads a music string from the state and leaves the state as the string's last good command
// left it.
ParsedMusic parseMusic(std::string_view music, MusicState& state);

// The pitch of a note counted in semitones from C of octave 0: 440 Hz at index 33 (A of
// octave 2), twelve semitones an octave.
double noteFrequencyHz(int noteIndex);

}  // namespace dovrin
