// The restart on the drive, on the headless host: a host that asks for a restart from one of
// its calls ends the running shell as a stopped run and gets a new one on the same drive,
// booted without its waits, with the changed script launched again when it was running.
#include "host/common/restart.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/test_drive.h"

namespace dovrin::test {
namespace {

constexpr int kCircleX = 110;  // the middle of DRAW.BAS's circle: its window at (10, 10)
constexpr int kCircleY = 70;
constexpr double kRestartAt = 16;
constexpr double kBootToneHz = 500;  // the boot script's, apart from the clicks' beeps

// A headless host that asks for a restart at each of its virtual times, for a changed file:
// from its next call after that time, whether the shell polls or waits.
class RestartingHost : public HeadlessHost {
public:
    RestartingHost(double atSeconds, std::filesystem::path changed)
        : RestartingHost(std::vector<double>{atSeconds}, std::move(changed)) {}
    RestartingHost(std::vector<double> times, std::filesystem::path changed)
        : times_(std::move(times)), changed_(std::move(changed)) {}
    std::optional<InputEvent> pollInput() override {
        std::optional<InputEvent> event = HeadlessHost::pollInput();
        restartIfDue();
        return event;
    }
    void waitUntil(double deadlineSeconds) override {
        HeadlessHost::waitUntil(asked_ < times_.size() ? std::min(deadlineSeconds, times_[asked_])
                                                       : deadlineSeconds);
        restartIfDue();
    }

private:
    void restartIfDue() {
        if (asked_ < times_.size() && now() >= times_[asked_]) {
            ++asked_;
            throw RestartRequested(changed_);
        }
    }

    std::vector<double> times_;
    std::filesystem::path changed_;
    std::size_t asked_ = 0;
};

std::vector<std::string> drawing(int colour) {
    return {"' Vyro_file draw", "newwin 2 10 10 Draw",
            "circle 100 60 30 " + std::to_string(colour) + " 1"};
}

struct Session {
    std::vector<const ShellFace*> shells;        // every shell that ran, while it runs
    std::vector<std::string> launchedAfterBoot;  // by each shell's settings
    std::vector<uint8_t> colourAtEnd;
    std::string launchedAfterRestart;
    std::vector<double> bootTones;
    std::optional<ExitReason> reason;
};

// Boots, clicks DRAW.BAS, saves it anew at 15 s and restarts at 16 s for `changed`.
Session runSession(const TestDrive& drive, const std::filesystem::path& changed) {
    drive.writeBootScript({"' Vyro_file boot", "sound 500 1", "end"});
    drive.writeFile("desk/DRAW.BAS", crlfLines(drawing(14)));
    RestartingHost host(kRestartAt, changed);
    host.setEchoMessages(false);
    Session session;
    host.scheduleMouseMove(12, 40, 70);  // the second icon, DRAW.BAS
    host.scheduleButton(12, MouseButton::Left, true);
    host.scheduleButton(12.05, MouseButton::Left, false);
    host.scheduleAction(15, [&] { drive.writeFile("desk/DRAW.BAS", crlfLines(drawing(12))); });
    // Half a second after the restart: a boot with its waits would still be in its first.
    host.scheduleAction(kRestartAt + 0.5, [&] {
        const FrameView screen = session.shells.back()->screen();
        session.colourAtEnd.push_back(
            screen.pixels[static_cast<std::size_t>(kCircleY * screen.width + kCircleX)]);
        session.launchedAfterRestart = session.launchedAfterBoot.back();
    });
    host.setEndOfTimeline(18);
    session.reason =
        runWithRestarts(host, drive.root(), ShellSettings{},
                        [&](const ShellFace& shell, const ShellSettings& settings) {
                            session.shells.push_back(&shell);
                            session.launchedAfterBoot.push_back(settings.launchAfterBoot);
                        });
    for (const ToneEvent& tone : host.tones()) {
        if (tone.frequencyHz == kBootToneHz) {
            session.bootTones.push_back(tone.startSeconds);
        }
    }
    return session;
}

TEST(Restart, TheSavedScriptRunsAgainAtOnceWithItsChange) {
    TestDrive drive;
    const Session session = runSession(drive, drive.root() / "desk" / "DRAW.BAS");
    EXPECT_EQ(session.reason, ExitReason::Stopped);
    ASSERT_EQ(session.shells.size(), 2u);
    EXPECT_EQ(session.launchedAfterRestart, "DRAW.BAS");
    ASSERT_EQ(session.colourAtEnd.size(), 1u);
    EXPECT_EQ(session.colourAtEnd[0], 12);
    // The launched script is the current one, as after a click, and the boot script waits.
    EXPECT_EQ(session.bootTones.size(), 1u);
    EXPECT_TRUE(drive.tmpFiles().empty());
}

TEST(Restart, OtherChangesBootTheDesktopAlone) {
    const char* const kChanges[] = {"desk/BOOT.BAS", "gfx/ICON.ICO", "dovrin.ini", ""};
    for (const char* change : kChanges) {
        SCOPED_TRACE(change);
        TestDrive drive;
        const Session session =
            runSession(drive, *change == '\0' ? std::filesystem::path() : drive.root() / change);
        ASSERT_EQ(session.shells.size(), 2u);
        EXPECT_EQ(session.launchedAfterRestart, "");
        ASSERT_EQ(session.colourAtEnd.size(), 1u);
        EXPECT_NE(session.colourAtEnd[0], 12);
        // The second boot runs its script without the waits: its tone follows the restart.
        ASSERT_EQ(session.bootTones.size(), 2u);
        EXPECT_GT(session.bootTones[0], 8);
        EXPECT_GE(session.bootTones[1], kRestartAt);
        EXPECT_LT(session.bootTones[1], kRestartAt + 0.1);
    }
}

// A save that leaves the drive as no shell can start on it is waited out: its message is
// shown, and the next save that mends it restarts the shell, which boots as ever.
TEST(Restart, ABrokenSaveIsWaitedOutUntilTheNextGoodOne) {
    TempFolder outside;
    const std::vector<std::pair<const char*, std::function<void(const TestDrive&)>>> kBreaks = {
        {"removed",
         [](const TestDrive& drive) { std::filesystem::remove(drive.root() / "dovrin.ini"); }},
        {"empty", [](const TestDrive& drive) { drive.writeFile("dovrin.ini", ""); }},
        {"binary",
         [](const TestDrive& drive) {
             drive.writeFile("dovrin.ini", std::string("\x00\xff\x1a\x80\x00\x01", 6));
         }},
        {"mode 99",
         [](const TestDrive& drive) {
             std::vector<std::string> lines = defaultConfigLines();
             lines[0] = "99";
             drive.writeConfig(lines);
         }},
        {"over 64 MiB",
         [](const TestDrive& drive) {
             std::filesystem::resize_file(drive.root() / "dovrin.ini",
                                          (std::uintmax_t{64} << 20) + 1);
         }},
        {"tmp a link",
         [&outside](const TestDrive& drive) {
             std::filesystem::remove_all(drive.root() / "tmp");
             std::filesystem::create_directory_symlink(outside.path(), drive.root() / "tmp");
         }},
    };
    for (const auto& [name, breakIt] : kBreaks) {
        SCOPED_TRACE(name);
        TestDrive drive;
        drive.writeBootScript({"' Vyro_file boot", "sound 500 1", "end"});
        // Broken at 12 s and restarted at 12.5 s; mended at 14 s and restarted at 14.5 s.
        RestartingHost host({12.5, 14.5}, drive.root() / "dovrin.ini");
        host.setEchoMessages(false);
        host.scheduleAction(12, [&] { breakIt(drive); });
        host.scheduleAction(14, [&] {
            std::filesystem::remove(drive.root() / "tmp");
            std::filesystem::create_directory(drive.root() / "tmp");
            drive.writeConfig(defaultConfigLines());
        });
        std::vector<const ShellFace*> shells;
        host.setEndOfTimeline(18);
        const ExitReason reason = runWithRestarts(
            host, drive.root(), ShellSettings{},
            [&](const ShellFace& shell, const ShellSettings&) { shells.push_back(&shell); });
        EXPECT_EQ(reason, ExitReason::Stopped);
        EXPECT_EQ(shells.size(), 3u);
        // The mended drive boots again at once: the boot script's tone follows the restart.
        std::vector<double> bootTones;
        for (const ToneEvent& tone : host.tones()) {
            if (tone.frequencyHz == kBootToneHz) {
                bootTones.push_back(tone.startSeconds);
            }
        }
        ASSERT_EQ(bootTones.size(), 2u);
        EXPECT_GE(bootTones[1], 14.5);
        EXPECT_LT(bootTones[1], 14.6);
        ASSERT_FALSE(host.messages().empty());
        EXPECT_NE(host.messages().back().find("dovrin: "), std::string::npos);
        EXPECT_TRUE(drive.tmpFiles().empty());
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    }
}

// Without a good save the wait lasts until the host stops, which ends it as the broken run.
TEST(Restart, AStopWhileWaitingEndsAsTheBrokenRun) {
    TestDrive drive;
    RestartingHost host({12.5}, drive.root() / "dovrin.ini");
    host.setEchoMessages(false);
    host.scheduleAction(12, [&] { drive.writeFile("dovrin.ini", ""); });
    host.setEndOfTimeline(30);
    EXPECT_EQ(runWithRestarts(host, drive.root(), ShellSettings{}), ExitReason::ConfigError);
    EXPECT_GE(host.now(), 30);
}

// The changed file is matched by the name the shell lists it under: an 8.3 name in any case,
// never a name that the listing would give an alias, the boot script or a free slot.
TEST(Restart, ThePlanLaunchesTheChangedScriptByItsDosName) {
    TestDrive drive;
    ShellSnapshot ended;
    ended.bootScriptName = "boot.BAS";
    ended.scripts[1].fileName = "DRAW.BAS";
    ended.scripts[1].lineCount = 3;
    ended.scripts[2].fileName = "BOOT.BAS";
    ended.scripts[2].lineCount = 2;
    ended.scripts[3].fileName = "GONE.BAS";  // a free slot keeps its last name
    // No slot of a real run holds a name longer than 8.3; this one shows that the changed
    // file's long name is not taken for it.
    ended.scripts[4].fileName = "DRAWINGS1.BAS";
    ended.scripts[4].lineCount = 1;
    const struct {
        const char* changed;
        const char* launched;
    } kCases[] = {
        {"desk/DRAW.BAS", "DRAW.BAS"}, {"desk/draw.bas", "DRAW.BAS"}, {"desk/Boot.bas", ""},
        {"desk/GONE.BAS", ""},         {"desk/drawings1.bas", ""},    {"gfx/DRAW.BAS", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.changed);
        const RestartPlan plan = planRestart(ended, drive.root(), drive.root() / c.changed);
        EXPECT_EQ(plan.launchAfterBoot, c.launched);
        EXPECT_EQ(plan.bootScriptName, "boot.BAS");
    }
}

}  // namespace
}  // namespace dovrin::test
