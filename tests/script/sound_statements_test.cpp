// The sound statements in a running shell: boot scripts on the headless host, checked by the
// tones the speaker sounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_drive.h"

namespace dovrin::testing {
namespace {

constexpr double kTolerance = 1e-3;
constexpr double kTicksPerSecond = 18.2065;

std::vector<ToneEvent> tonesOfBootScript(const std::vector<std::string>& lines) {
    TestDrive drive;
    drive.writeBootScript(lines);
    ShellRun run(drive);
    run.runFor(20);
    return run.host.tones();
}

// At tempo 160 a quarter note lasts 0.375 s and an eighth rest 0.1875 s; ring-tone octave 2
// plays one octave above the player's octave 4.
TEST(SoundStatements, RingtonePlaysWhileTheScriptGoesOn) {
    const std::vector<ToneEvent> tones = tonesOfBootScript({
        "' Vyro_file tune",
        "play.nokia 4c2 4d2 4- 4e2",
        "beep",
        "sound 200 18",
    });
    ASSERT_EQ(tones.size(), 5u);
    const double start = tones[0].startSeconds;
    EXPECT_NEAR(tones[0].frequencyHz, 2093.0, 0.01);
    EXPECT_NEAR(tones[1].startSeconds - start, 0.375, kTolerance);
    EXPECT_NEAR(tones[2].startSeconds - start, 0.375 * 2 + 0.1875, kTolerance);
    EXPECT_NEAR(tones[2].frequencyHz, 2637.02, 0.01);
    // The beep ran in one of the next passes, while the first note still sounded.
    EXPECT_EQ(tones[3].frequencyHz, 800);
    EXPECT_LT(tones[3].startSeconds, start + 0.375);
    // The music stays in the background, so the tone queues after the tune without waiting.
    EXPECT_EQ(tones[4].frequencyHz, 200);
    EXPECT_NEAR(tones[4].startSeconds - start, 0.375 * 3 + 0.1875, kTolerance);
    EXPECT_NEAR(tones[4].durationSeconds, 18 / kTicksPerSecond, 1e-9);
}

TEST(SoundStatements, SoundReadsVariablesForFrequencyAndDuration) {
    const std::vector<ToneEvent> tones = tonesOfBootScript({
        "' Vyro_file tones",
        "dim f%",
        "let f% = 440",
        "sound f% 36",
        "sound q% 36",
        "sound 880 f%",
    });
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequencyHz, 440);
    EXPECT_NEAR(tones[0].durationSeconds, 36 / kTicksPerSecond, 1e-9);
    // q% is not declared: frequency 0 is a rest of its length.
    EXPECT_EQ(tones[1].frequencyHz, 880);
    EXPECT_NEAR(tones[1].startSeconds - tones[0].startSeconds, 72 / kTicksPerSecond, kTolerance);
    EXPECT_NEAR(tones[1].durationSeconds, 440 / kTicksPerSecond, 1e-9);
}

// "play" cuts five characters off the stored line: an indented line hands the player the end
// of its keyword, which it refuses, and a bare "play" hands it nothing.
TEST(SoundStatements, PlayCutsTheLineByCharacters) {
    const std::vector<ToneEvent> tones = tonesOfBootScript({
        "' Vyro_file cut",
        "play MBO2A",
        "  play O2C",
        "play",
        "play B",
    });
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].frequencyHz, 440, 0.01);
    EXPECT_NEAR(tones[1].frequencyHz, 493.88, 0.01);
    EXPECT_NEAR(tones[1].startSeconds - tones[0].startSeconds, 0.5, kTolerance);
}

// In the foreground the statement returns once its last note has started, so the next
// statement runs while that note sounds.
TEST(SoundStatements, ForegroundPlayHoldsTheScriptUntilItsLastNoteStarts) {
    const std::vector<ToneEvent> tones = tonesOfBootScript({
        "' Vyro_file hold",
        "play C D E",
        "beep",
    });
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_EQ(tones[3].frequencyHz, 800);
    EXPECT_GE(tones[3].startSeconds, tones[2].startSeconds);
    EXPECT_LT(tones[3].startSeconds, tones[2].startSeconds + 0.5);
}

}  // namespace
}  // namespace dovrin::testing
