// The music macro language: the tones a string makes (pitch, start, duration) and the strings
// the player cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/music_player.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

constexpr double kTolerance = 1e-4;  // covers the virtual clock's cost of reading the time

struct ExpectedTone {
    double startSeconds;  // after the call began
    double frequencyHz;
    double durationSeconds;
};

struct MusicCase {
    const char* name;
    std::string music;
    std::vector<ExpectedTone> tones;
};

// Frequencies: 440 Hz at A of octave 2, twelve semitones an octave.
double pitch(int octave, int semitone) {
    return 440.0 * std::pow(2.0, (12 * octave + semitone - 33) / 12.0);
}

const double kC4 = 1046.502;  // C of the default octave

class MusicTones : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicTones, PlayAsListed) {
    const MusicCase& c = GetParam();
    test::TempFolder drive;
    HeadlessHost host;
    Machine machine(host, drive.path());
    // Background mode keeps the clock where it is, so starts are relative to one moment.
    machine.sound.playMusic("MB");
    const double begin = host.now();
    machine.sound.playMusic(c.music);
    ASSERT_EQ(host.tones().size(), c.tones.size());
    for (std::size_t i = 0; i < c.tones.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        EXPECT_NEAR(host.tones()[i].startSeconds - begin, c.tones[i].startSeconds, kTolerance);
        EXPECT_NEAR(host.tones()[i].frequencyHz, c.tones[i].frequencyHz, 0.01);
        EXPECT_NEAR(host.tones()[i].durationSeconds, c.tones[i].durationSeconds, 1e-9);
    }
}

// Default O4 L4 T120 MN: a quarter note lasts 0.5 s, of which 7/8 sounds.
INSTANTIATE_TEST_SUITE_P(
    Strings, MusicTones,
    ::testing::Values(MusicCase{"DefaultsO4L4T120MN", "C", {{0, kC4, 0.4375}}},
                      MusicCase{"AOfOctaveTwoIs440", "O2A", {{0, 440, 0.4375}}},
                      MusicCase{"NoteNumberMatchesOctaveAndLetter",
                                "N37 O3 C N1 N84",
                                {{0, 523.251, 0.4375},
                                 {0.5, 523.251, 0.4375},
                                 {1.0, pitch(0, 0), 0.4375},
                                 {1.5, pitch(6, 11), 0.4375}}},
                      MusicCase{"TempoAndLength",
                                "T60 L8 C T255 L64 D",
                                {{0, kC4, 0.4375}, {0.5, pitch(4, 2), 240.0 / (255 * 64) * 0.875}}},
                      MusicCase{"LengthAfterANoteIsForThatNoteOnly",
                                "C16 D",
                                {{0, kC4, 0.125 * 0.875}, {0.125, pitch(4, 2), 0.4375}}},
                      MusicCase{"EachDotTimesOneAndAHalf",
                                "L8 C. C.. P8. C",
                                {{0, kC4, 0.375 * 0.875},
                                 {0.375, kC4, 0.5625 * 0.875},
                                 {0.375 + 0.5625 + 0.375, kC4, 0.25 * 0.875}}},
                      MusicCase{"OctaveShiftsStopAtTheEnds",
                                "O0 < C O6 > C < C",
                                {{0, pitch(0, 0), 0.4375},
                                 {0.5, pitch(6, 0), 0.4375},
                                 {1.0, pitch(5, 0), 0.4375}}},
                      MusicCase{"RestsTakeTimeButMakeNoTone", "N0 P8 C", {{0.75, kC4, 0.4375}}},
                      MusicCase{"ArticulationSoundingAndSilentParts",
                                "ML C MS C MN C",
                                {{0, kC4, 0.5}, {0.5, kC4, 0.375}, {1.0, kC4, 0.4375}}},
                      MusicCase{"SharpsAndFlats",
                                "C# D- E+ B# C-",
                                {{0, pitch(4, 1), 0.4375},
                                 {0.5, pitch(4, 1), 0.4375},
                                 {1.0, pitch(4, 5), 0.4375},
                                 {1.5, pitch(5, 0), 0.4375},
                                 {2.0, pitch(3, 11), 0.4375}}},
                      MusicCase{"EitherCaseBlanksAndSemicolons",
                                "t 240;o2 a 8 ;mlb",
                                {{0, 440, 0.125 * 0.875}, {0.125, pitch(2, 11), 0.25}}}),
    test::ByName{});

struct BadCase {
    const char* music;
    std::size_t notesBefore;   // notes read before the bad command
    std::size_t badCommandAt;  // where the bad command begins
};

// Everything before the first bad command is kept; it and the rest are dropped.
TEST(MusicParser, StopsAtTheFirstBadCommand) {
    const std::vector<BadCase> cases = {
        {"C X D", 1, 2},   {"C O7 D", 1, 2},         {"C O D", 1, 2},
        {"C L0 D", 1, 2},  {"C L65 D", 1, 2},        {"C L", 1, 2},
        {"C C0 D", 1, 2},  {"C C65 D", 1, 2},        {"C P0 D", 1, 2},
        {"C P65", 1, 2},   {"C T31 D", 1, 2},        {"C T256 D", 1, 2},
        {"C N85 D", 1, 2}, {"C N D", 1, 2},          {"C P4 - D", 2, 5},
        {"# C", 0, 0},     {"C P4 + D", 2, 5},       {"C MX D", 1, 2},
        {"C M", 1, 2},     {"C =x; D", 1, 2},        {"C XO1 D", 1, 2},
        {"C\tD", 1, 1},    {"C C......... D", 1, 2}, {"C T99999999999999 D", 1, 2},
        {"ay", 1, 1},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.music);
        MusicState state;
        const ParsedMusic parsed = parseMusic(c.music, state);
        EXPECT_EQ(parsed.notes.size(), c.notesBefore);
        EXPECT_EQ(parsed.badCommandAt.value_or(std::string::npos), c.badCommandAt);
    }
}

TEST(MusicParser, EmptyAndGoodStringsHaveNoBadCommand) {
    for (const char* music : {"", "   ;; ", "C8.. N0 P64 T32 L1 O0 ML MS MN MF MB < >"}) {
        MusicState state;
        EXPECT_FALSE(parseMusic(music, state).badCommandAt.has_value()) << music;
    }
}

// The state lasts across strings; commands before a bad one take effect, the bad one does not.
TEST(MusicParser, StateCarriesOverAndBadCommandsChangeNothing) {
    MusicState state;
    parseMusic("O2 L8 T60 MS MB L0 O9 T20", state);
    EXPECT_EQ(state.octave, 2);
    EXPECT_EQ(state.length, 8);
    EXPECT_EQ(state.tempo, 60);
    EXPECT_EQ(state.articulation, Articulation::Staccato);
    EXPECT_EQ(state.mode, MusicMode::Background);

    const ParsedMusic parsed = parseMusic("A", state);
    ASSERT_EQ(parsed.notes.size(), 1u);
    EXPECT_NEAR(parsed.notes[0].frequencyHz, 440, 1e-9);
    EXPECT_NEAR(parsed.notes[0].soundingSeconds, 0.375, 1e-12);
    EXPECT_NEAR(parsed.notes[0].silentSeconds, 0.125, 1e-12);
    EXPECT_EQ(parsed.notes[0].mode, MusicMode::Background);
}

}  // namespace
}  // namespace dovrin
