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

// 32 notes of L64 at tempo 255 last 32 x 60 / 255 / 16 = 0.47 s: a script playing in a loop
// stays that little ahead of the clock, and the tones of a minute are a minute's worth.
TEST(SoundStatements, BackgroundMusicInALoopWaitsForRoomInTheQueue) {
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file loop", "dim n%", "top", "play MB T255 L64 C D E F G A B",
                           "let n% inc 1", "goto top"});
    ShellRun run(drive);
    run.runFor(60);
    const std::vector<ToneEvent>& tones = run.host.tones();
    const double noteSeconds = 60.0 / 255 / 16;
    ASSERT_FALSE(tones.empty());
    EXPECT_LT(tones.back().startSeconds, run.host.now() + 33 * noteSeconds);
    EXPECT_GT(tones.back().startSeconds, run.host.now() - 1);
    // The music plays on without gaps from its first note.
    const double playedNotes = (run.host.now() - tones.front().startSeconds) / noteSeconds;
    EXPECT_NEAR(static_cast<double>(tones.size()), playedNotes, 40);
    // The loop ran once for every seven notes that found room, not thousands of times more.
    const int rounds = run.shell.scripts.slots()[1].intVarValues[1];
    EXPECT_NEAR(rounds, static_cast<double>(tones.size()) / 7, 10);
}

// A script's music goes when its slot is freed: by "end", or by Escape on its window.
TEST(SoundStatements, FreeingTheSlotSilencesItsMusic) {
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "end");
        TestDrive drive;
        std::vector<std::string> lines = {"' Vyro_file tune", "newwin 1 10 10 Tune",
                                          "play MB T60 L1 C D E F G", "sleep 2"};
        if (!byEscape) {
            lines.push_back("end");
        }
        drive.writeBootScript(lines);
        ShellRun run(drive);
        double freedAt = 0;
        run.host.scheduleAction(20, [&] { freedAt = run.host.now(); });
        if (byEscape) {
            run.host.scheduleKey(15, asciiKey(27));
        }
        run.runFor(40);
        const std::vector<ToneEvent>& tones = run.host.tones();
        ASSERT_FALSE(tones.empty());
        // Five whole notes at tempo 60 would sound for 20 s; the tune ends with its slot.
        const ToneEvent& last = tones.back();
        EXPECT_LT(last.startSeconds + last.durationSeconds, byEscape ? 15.1 : freedAt - 2);
        EXPECT_LT(tones.size(), 5u);
    }
}

}  // namespace
}  // namespace dovrin::testing
