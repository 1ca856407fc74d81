// The parser of the music macro language: commands, their ranges, and what happens to the
// strings the player cannot play.
//
// Commands (letters in either case; blanks and ";" are skipped wherever they stand, so "T 120"
// reads as T120 and "C 8" as C8):
//
//   A-G [#|+|-] [n] [.]   note of the current octave; # and + sharp, - flat; n the length
//                         1-64 for this note only. B# and C- reach into the octaves beside.
//   N n [.]               note 1-84 counted from C of octave 0 (N1); N0 is a rest
//   O n                   octave 0-6
//   < >                   one octave down or up; they stop at octave 0 and 6
//   L n                   length 1-64 of the following notes
//   P n [.]               rest of length 1-64
//   T n                   tempo 32-255 quarter notes a minute; length L lasts 240 / (T x L) s
//   MN ML MS              7/8, all or 3/4 of each note sounds, the rest of it is silent
//   MF MB                 foreground or background; lasts until changed, across strings
//   .                     after a note or rest: the length times 1.5, for each dot
//
// A bad command ends the string: everything before it plays, it and the rest are dropped.
//
//   bad command                          why
//   any other character, tab included    not in the language (X and "=" forms are not offered)
//   O 7, O without a number              an octave outside 0-6 names no key of the player
//   L 0, L 65, L without a number        a length outside 1-64; also on a note (C0, C65)
//   P 0, P 65, P without a number        the same range for rests
//   T 31, T 256, T without a number      a tempo outside 32-255
//   N 85, N without a number             a note outside 0-84
//   # + - with no note before them       a lone accidental ("C -" is C flat: blanks are skipped)
//   M and any letter but N L S F B       no such mode
//   more than 8 dots on a note or rest   unbounded dots would make one note last for ever
//                                        (1.5 to the 8th keeps a note under 200 s)
//
// Only "<" and ">" clamp, because the language itself stops them at the ends of its octaves.
// Numbers that run past 5 digits are kept at 99999 while being read, which is out of every
// range, so a long number never overflows and is always a bad command.
#include "machine/music_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dovrin {

namespace {

constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 6;
constexpr int kShortestLength = 64;
constexpr int kLowestTempo = 32;
constexpr int kHighestTempo = 255;
constexpr int kHighestNoteNumber = 84;
constexpr int kMostDots = 8;
constexpr int kNumberCeiling = 99999;

// Semitones above C of the letters A to G.
constexpr int semitoneOfLetter(char letter) {
    constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};
    return semitones[letter - 'A'];
}

char upperCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

double soundingFraction(Articulation articulation) {
    switch (articulation) {
        case Articulation::Legato:
            return 1.0;
        case Articulation::Staccato:
            return 0.75;
        case Articulation::Normal:
            break;
    }
    return 0.875;
}

// A cursor over the string that skips blanks and ";" before every character it reads.
class MusicReader {
public:
    explicit MusicReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipIgnored();
        return position_ >= text_.size();
    }
    std::size_t position() {
        skipIgnored();
        return position_;
    }
    // The next character in upper case, or 0 at the end.
    char peek() { return atEnd() ? '\0' : upperCase(text_[position_]); }
    char take() {
        const char c = peek();
        if (c != '\0') {
            ++position_;
        }
        return c;
    }

    // Decimal digits, if any follow.
    std::optional<int> number() {
        if (!isDigit(peek())) {
            return std::nullopt;
        }
        int value = 0;
        while (isDigit(peek())) {
            value = std::min(value * 10 + (take() - '0'), kNumberCeiling);
        }
        return value;
    }

    int dots() {
        int count = 0;
        while (peek() == '.') {
            take();
            ++count;
        }
        return count;
    }

private:
    void skipIgnored() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == ';')) {
            ++position_;
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool inRange(std::optional<int> value, int lowest, int highest) {
    return value && *value >= lowest && *value <= highest;
}

// Reads the parts of one command and applies it; false for a bad command, which leaves the
// state as it was.
class MusicParser {
public:
    MusicParser(std::string_view music, MusicState& state) : reader_(music), state_(state) {}

    ParsedMusic run() {
        while (!reader_.atEnd()) {
            const std::size_t commandStart = reader_.position();
            if (!command()) {
                parsed_.badCommandAt = commandStart;
                break;
            }
        }
        return std::move(parsed_);
    }

private:
    bool command() {
        const char c = reader_.take();
        if (c >= 'A' && c <= 'G') {
            return letterNote(c);
        }
        switch (c) {
            case 'N': {
                const std::optional<int> number = numberIn(0, kHighestNoteNumber);
                return number && note(*number == 0 ? std::nullopt : std::optional<int>(*number - 1),
                                      state_.length);
            }
            case 'O':
                return setFromNumber(state_.octave, kLowestOctave, kHighestOctave);
            case '<':
                state_.octave = std::max(state_.octave - 1, kLowestOctave);
                return true;
            case '>':
                state_.octave = std::min(state_.octave + 1, kHighestOctave);
                return true;
            case 'L':
                return setFromNumber(state_.length, 1, kShortestLength);
            case 'P': {
                const std::optional<int> length = numberIn(1, kShortestLength);
                return length && note(std::nullopt, *length);
            }
            case 'T':
                return setFromNumber(state_.tempo, kLowestTempo, kHighestTempo);
            case 'M':
                return modeCommand(reader_.take());
            default:
                return false;
        }
    }

    // The number after a command, when there is one and it lies in the range.
    std::optional<int> numberIn(int lowest, int highest) {
        const std::optional<int> value = reader_.number();
        return inRange(value, lowest, highest) ? value : std::nullopt;
    }

    // Sets a setting of the player from the number after its command; false, with the
    // setting unchanged, when the number is missing or out of range.
    bool setFromNumber(int& setting, int lowest, int highest) {
        const std::optional<int> value = numberIn(lowest, highest);
        if (value) {
            setting = *value;
        }
        return value.has_value();
    }

    bool letterNote(char letter) {
        int semitone = semitoneOfLetter(letter);
        const char accidental = reader_.peek();
        if (accidental == '#' || accidental == '+') {
            reader_.take();
            ++semitone;
        } else if (accidental == '-') {
            reader_.take();
            --semitone;
        }
        int length = state_.length;
        if (const std::optional<int> own = reader_.number()) {
            if (!inRange(own, 1, kShortestLength)) {
                return false;
            }
            length = *own;
        }
        return note(12 * state_.octave + semitone, length);
    }

    // A note of the index (a rest when there is none) and length, with the dots that follow.
    bool note(std::optional<int> noteIndex, int length) {
        const int dots = reader_.dots();
        if (dots > kMostDots) {
            return false;
        }
        const double seconds =
            240.0 / (state_.tempo * length) * std::pow(1.5, static_cast<double>(dots));
        MusicNote result;
        result.mode = state_.mode;
        if (noteIndex) {
            result.frequencyHz = noteFrequencyHz(*noteIndex);
            result.soundingSeconds = seconds * soundingFraction(state_.articulation);
            result.silentSeconds = seconds - result.soundingSeconds;
        } else {
            result.silentSeconds = seconds;
        }
        parsed_.notes.push_back(result);
        return true;
    }

    bool modeCommand(char which) {
        switch (which) {
            case 'N':
                state_.articulation = Articulation::Normal;
                return true;
            case 'L':
                state_.articulation = Articulation::Legato;
                return true;
            case 'S':
                state_.articulation = Articulation::Staccato;
                return true;
            case 'F':
                state_.mode = MusicMode::Foreground;
                return true;
            case 'B':
                state_.mode = MusicMode::Background;
                return true;
            default:
                return false;
        }
    }

    MusicReader reader_;
    MusicState& state_;
    ParsedMusic parsed_;
};

}  // namespace

double noteFrequencyHz(int noteIndex) {
    return 440.0 * std::pow(2.0, (noteIndex - 33) / 12.0);
}

ParsedMusic parseMusic(std::string_view music, MusicState& state) {
    return MusicParser(music, state).run();
}

}  // namespace dovrin
