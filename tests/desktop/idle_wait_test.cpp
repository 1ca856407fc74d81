// How the shell waits: scripts that sleep, wait in "input" or poll "inkey$" let the host wait
// instead of making passes, with the same outcome as a shell that makes every pass; scripts
// that compute keep every pass; frames are offered once per change; the screensaver still
// starts at its deadline.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::defaultConfigLines;
using test::ShellRun;
using test::TestDrive;

constexpr double kRunSeconds = 60;
constexpr char kEnter = 13;

struct TimedKey {
    double atSeconds;  // from the first main-loop pass
    char key;
};

struct IdleCase {
    const char* name;
    std::vector<std::string> script;
    std::vector<TimedKey> keys;
    // What the script made of its keys, checked in slot 1 after the run.
    std::function<bool(const ScriptSlot&)> handled;
};

const std::vector<IdleCase> kIdleCases = {
    {"sleep loop",
     {"' Vyro_file nap", "newwin 0 10 10 Nap", "dim n%", "top", "sleep 4.5", "let n% inc 1",
      "print n%", "goto top"},
     {{30, 'a'}},
     [](const ScriptSlot& slot) { return slot.intVarValues[1] == 13; }},
    {"input",
     {"' Vyro_file ask", "newwin 0 10 10 Ask", "dim a$", "input \"name\" a$", "print a$"},
     {{30, 'b'}, {30.5, 'o'}, {31, 'b'}, {31.5, kEnter}},
     [](const ScriptSlot& slot) { return slot.strVarValues[1] == "bob"; }},
    {"inkey poll",
     {"' Vyro_file poll", "newwin 0 10 10 Poll", "dim k$", "dim n%", "top", "inkey$ k$",
      "if k$ = \"q\"", "let n% = 7", "print \"got it\"", "end_if", "goto top"},
     {{30, 'q'}},
     [](const ScriptSlot& slot) { return slot.intVarValues[1] == 7; }},
};

// The boot takes the same virtual time on every run; measured once, so that keys can be
// scheduled from the first main-loop pass in both kinds of run.
double bootSeconds(const std::vector<std::string>& script) {
    TestDrive drive;
    drive.writeBootScript(script);
    ShellRun run(drive);
    run.startDesktop();
    return run.host.now();
}

void scheduleKeys(ShellRun& run, double from, const std::vector<TimedKey>& keys) {
    for (const TimedKey& key : keys) {
        run.host.scheduleKey(from + key.atSeconds, asciiKey(key.key));
    }
}

TEST(IdleWaits, WaitingScriptsMakeFewPassesAndEndAsIfEveryPassWereMade) {
    for (const IdleCase& c : kIdleCases) {
        SCOPED_TRACE(c.name);
        const double boot = bootSeconds(c.script);

        // The reference makes every pass and waits for nothing. A polling loop sees a key
        // only when the key lands in the pass just before its "inkey$"; the key is moved on
        // by a pass's time until it does, and the shell that waits gets it at that moment.
        double keysFrom = boot;
        std::optional<TestDrive> busyDrive;
        std::optional<ShellRun> busy;
        for (int attempt = 0; attempt < 8; ++attempt, keysFrom += 0.00002) {
            busyDrive.emplace();
            busyDrive->writeBootScript(c.script);
            busy.emplace(*busyDrive);
            scheduleKeys(*busy, keysFrom, c.keys);
            busy->startDesktop();
            busy->runPassesFor(kRunSeconds);
            if (c.handled(busy->shell.scripts.slots()[1])) {
                break;
            }
        }
        ASSERT_TRUE(c.handled(busy->shell.scripts.slots()[1]));

        TestDrive idleDrive;
        idleDrive.writeBootScript(c.script);
        ShellRun idle(idleDrive);
        scheduleKeys(idle, keysFrom, c.keys);
        EXPECT_EQ(idle.runFor(boot + kRunSeconds), ExitReason::Stopped);
        idle.shell.finishStoppedRun();

        EXPECT_GT(busy->shell.passes(), 2'000'000u);
        EXPECT_LT(idle.shell.passes(), 10'000u);
        EXPECT_GT(idle.shell.idleWaits(), 0u);
        EXPECT_TRUE(c.handled(idle.shell.scripts.slots()[1]));
        EXPECT_EQ(idle.shell.machine.display.pixels(), busy->shell.machine.display.pixels());
        const ScriptSlot& busySlot = busy->shell.scripts.slots()[1];
        const ScriptSlot& idleSlot = idle.shell.scripts.slots()[1];
        // A polling loop stopped during its wait may be on any line of its round.
        if (std::string_view(c.name) != "inkey poll") {
            EXPECT_EQ(idleSlot.programCounter, busySlot.programCounter);
        }
        EXPECT_EQ(idleSlot.intVarValues, busySlot.intVarValues);
        EXPECT_EQ(idleSlot.strVarValues, busySlot.strVarValues);
        // The stopped run emptied tmp; the reference still holds what the windows left.
        EXPECT_TRUE(idleDrive.tmpFiles().empty());
        EXPECT_FALSE(busyDrive->tmpFiles().empty());
    }
}

TEST(IdleWaits, AComputingScriptMakesAsManyPassesAsBefore) {
    const std::vector<std::string> counter = {
        "' Vyro_file counter", "dim n%",    "let n% = 3000", "again",
        "let n% dec 1",        "if n% > 0", "goto again",    "end_if"};
    TestDrive busyDrive;
    busyDrive.writeBootScript(counter);
    ShellRun busy(busyDrive);
    busy.startDesktop();
    uint64_t busyPasses = 0;
    while (busy.shell.snapshot().scripts[1].programCounter != 8) {
        busy.pass();
        ++busyPasses;
    }

    TestDrive idleDrive;
    idleDrive.writeBootScript(counter);
    ShellRun idle(idleDrive);
    idle.startDesktop();
    uint64_t idlePasses = 0;
    for (;;) {
        idle.pass();
        ++idlePasses;
        // The script rests on the empty line after its last: from then on the shell waits.
        if (idle.shell.snapshot().scripts[1].programCounter == 8) {
            break;
        }
        idle.shell.waitIfIdle();
    }
    EXPECT_EQ(idlePasses, busyPasses);
    EXPECT_EQ(idle.shell.idleWaits(), 0u);
    EXPECT_EQ(idle.host.now(), busy.host.now());
}

TEST(IdleWaits, TheScreensaverStartsAtItsDeadline) {
    TestDrive drive;
    auto lines = defaultConfigLines();
    lines[5] = "1";
    lines[6] = "0.5";  // 30 idle seconds
    drive.writeConfig(lines);
    ShellRun run(drive);
    run.startDesktop();
    const DisplayDevice& display = run.shell.machine.display;
    const double idleSince = run.host.now();
    const uint64_t serialAtStart = display.frameSerial();
    uint64_t serialBefore = 0;
    uint64_t serialAfter = 0;
    uint64_t passesBefore = 0;
    run.host.scheduleAction(idleSince + 29.98, [&] {
        serialBefore = display.frameSerial();
        passesBefore = run.shell.passes();
    });
    run.host.scheduleAction(idleSince + 30.05, [&] { serialAfter = display.frameSerial(); });
    run.host.scheduleKey(idleSince + 31, asciiKey('x'));
    run.host.setEndOfTimeline(idleSince + 32);
    EXPECT_THROW(
        for (;;) {
            run.pass();
            run.shell.waitIfIdle();
        },
        HostStopped);
    // No script: the shell waited for the deadline, and the screensaver drew right after it.
    EXPECT_EQ(serialBefore, serialAtStart);
    EXPECT_LT(passesBefore, 100u);
    EXPECT_GT(serialAfter, serialAtStart);
    // The key ended it and the desktop came back.
    EXPECT_EQ(run.shell.snapshot().lastKey, "");
}

TEST(IdleWaits, AFrameIsOfferedForEachChangeAndNoneWhileNothingChanges) {
    std::vector<std::string> script = {"' Vyro_file lines", "newwin 2 10 10 Lines"};
    for (int i = 0; i < 10; ++i) {
        script.push_back("line 10 " + std::to_string(10 + 10 * i) + " 200 " +
                         std::to_string(10 + 10 * i) + " 14");
        script.push_back("sleep 1");
    }
    TestDrive drive;
    drive.writeBootScript(script);
    ShellRun run(drive);
    run.startDesktop();
    const FramePresenter& frames = run.shell.machine.frames;
    ScriptSlot& slot = run.shell.scripts.slot(1);
    // Up to the window's first line: the window itself and the pointer are shown.
    while (slot.programCounter < 2) {
        run.pass();
        run.shell.waitIfIdle();
    }
    const uint64_t before = frames.framesOffered();
    const double start = run.host.now();
    for (;;) {
        run.pass();
        if (slot.programCounter == static_cast<int16_t>(script.size())) {
            break;
        }
        run.shell.waitIfIdle();
    }
    EXPECT_GT(run.host.now() - start, 9.5);
    EXPECT_EQ(frames.framesOffered() - before, 10u);
    // The script rests: nothing changes, and nothing more is offered.
    for (int i = 0; i < 100; ++i) {
        run.pass();
    }
    EXPECT_EQ(frames.framesOffered() - before, 10u);
}

}  // namespace
}  // namespace dovrin
