// The speaker on the headless host: the beep, tones, and how foreground and background music
// share one queue and hold the shell up (or not).
#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

// The tests play through a machine's sound device and then read the headless host's list of tones
// for pitch, start and length, and its clock to see whether the call waited. At the default tempo
// and length a note takes 0.5 s of the queue, which is where most expected starts come from. The
// music mode outlasts the call that set it, so a lone "MB" puts the calls after it in the
// background.
constexpr double kTolerance = 1e-4;  // covers the virtual clock's cost of reading the time

// The machine is built from the host and the drive's path, so both are declared before it and
// outlive it. GoogleTest makes a new fixture for each test, so no queue or music mode carries
// over.
class SoundDeviceTest : public ::testing::Test {
protected:
    test::TempFolder drive;
    HeadlessHost host;
    Machine machine{host, drive.path()};
    SoundDevice& sound = machine.sound;
};

TEST_F(SoundDeviceTest, BeepStartsNowOverQueuedMusicAndDoesNotWait) {
    sound.playMusic("MB C C C");
    const double before = host.now();
    sound.beep();
    EXPECT_NEAR(host.now(), before, kTolerance);
    ASSERT_EQ(host.tones().size(), 4u);
    // Tones are listed in the order they were issued, not by start: the beep comes fourth yet
    // starts along with the first C.
    EXPECT_NEAR(host.tones()[3].startSeconds, before, kTolerance);
    EXPECT_EQ(host.tones()[3].frequencyHz, 800);
    EXPECT_EQ(host.tones()[3].durationSeconds, 0.25);
    // The beep leaves the queued music where it was.
    sound.playMusic("D");
    // Three notes of 0.5 s put D at 1.5 s; a beep that took a place in the queue would push it to
    // 1.75 s.
    EXPECT_NEAR(host.tones()[4].startSeconds - host.tones()[0].startSeconds, 1.5, kTolerance);
}

TEST_F(SoundDeviceTest, NoteAfterABeepOnAnIdleSpeakerFollowsIt) {
    sound.playMusic("MB");
    sound.beep();
    sound.playMusic("C");
    ASSERT_EQ(host.tones().size(), 2u);
    EXPECT_NEAR(host.tones()[1].startSeconds - host.tones()[0].startSeconds, 0.25, kTolerance);
}

TEST_F(SoundDeviceTest, ForegroundReturnsWhenItsLastNoteHasStarted) {
    sound.playMusic("C D E");
    ASSERT_EQ(host.tones().size(), 3u);
    // E starts about 1 s in, and the call returns then instead of waiting for its end at 1.5 s.
    EXPECT_GE(host.now(), host.tones()[2].startSeconds);
    EXPECT_LT(host.now(), host.tones()[2].startSeconds + 0.1);
}

// MB stays in force across calls until MF; a foreground string then waits for the queue.
TEST_F(SoundDeviceTest, BackgroundQueuesAndALaterForegroundStringWaitsForIt) {
    sound.playMusic("MB C D E");
    const double start = host.tones()[0].startSeconds;
    sound.playMusic("F");
    EXPECT_LT(host.now(), start + 0.1);
    sound.playMusic("MF G");
    ASSERT_EQ(host.tones().size(), 5u);
    // C, D and E fill 1.5 s, so F starts there and G at 2.0 s, when the foreground call may
    // return.
    EXPECT_NEAR(host.tones()[3].startSeconds - start, 1.5, kTolerance);
    EXPECT_NEAR(host.tones()[4].startSeconds - start, 2.0, kTolerance);
    EXPECT_GE(host.now(), host.tones()[4].startSeconds);
}

TEST_F(SoundDeviceTest, AnIdleQueueStartsAgainFromNow) {
    sound.playMusic("MB C");
    machine.host.waitUntil(host.now() + 10);
    const double later = host.now();
    sound.playMusic("D");
    EXPECT_NEAR(host.tones()[1].startSeconds, later, kTolerance);
}

TEST_F(SoundDeviceTest, ToneLastsItsTicksAndWaitsOnlyInTheForeground) {
    // The timer runs at 18.2065 ticks a second, so this tone lasts 1 s and 9.10325 ticks last half
    // a second.
    sound.playTone(440, 18.2065);
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_EQ(host.tones()[0].frequencyHz, 440);
    EXPECT_NEAR(host.tones()[0].durationSeconds, 1.0, 1e-9);

    sound.playMusic("MB");
    const double before = host.now();
    sound.playTone(880, 9.10325);
    EXPECT_NEAR(host.now(), before, kTolerance);
    ASSERT_EQ(host.tones().size(), 2u);
    // The foreground call returned once its tone had started, so the second tone still has to wait
    // out the first one's full second.
    EXPECT_NEAR(host.tones()[1].startSeconds - host.tones()[0].startSeconds, 1.0, kTolerance);
    EXPECT_NEAR(host.tones()[1].durationSeconds, 0.5, 1e-9);
}

TEST_F(SoundDeviceTest, ToneTheSpeakerCannotSoundIsARestOfItsLength) {
    sound.playMusic("MB");
    // 36 and 32768 lie just outside the range that sounds, and 37 and 32767 are its two ends.
    sound.playTone(36, 18.2065);
    sound.playTone(32768, 18.2065);
    sound.playTone(37, 18.2065);
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_EQ(host.tones()[0].frequencyHz, 37);
    sound.playTone(32767, 1);
    EXPECT_NEAR(host.tones()[1].startSeconds - host.tones()[0].startSeconds, 1.0, kTolerance);
}

TEST_F(SoundDeviceTest, ToneDurationsOutsideTheTimersRange) {
    sound.playMusic("MB");
    sound.playTone(440, 0);
    sound.playTone(440, -5);
    EXPECT_TRUE(host.tones().empty());
    // The length is cut to 65535 ticks, about 3599.5 s.
    sound.playTone(440, 1e12);
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_NEAR(host.tones()[0].durationSeconds, 65535 / 18.2065, 1e-6);
}

TEST_F(SoundDeviceTest, BadMusicPlaysWhatCameBeforeAndKeepsTheQueueConsecutive) {
    sound.playMusic("MB C X D");
    sound.playMusic("L0");
    sound.playMusic("");
    sound.playMusic("E");
    // Only C and E sound: D is lost after the bad X, and "L0" leaves the length at 4.
    ASSERT_EQ(host.tones().size(), 2u);
    EXPECT_NEAR(host.tones()[1].startSeconds - host.tones()[0].startSeconds, 0.5, kTolerance);
    EXPECT_EQ(sound.musicState().length, 4);
}

}  // namespace
}  // namespace dovrin
