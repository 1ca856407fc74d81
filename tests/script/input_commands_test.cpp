// The statements that wait for keys or time: "input" with its prompt, echo and caret,
// "inkey$", and "sleep", also across midnight.
#include <gtest/gtest.h>

#include <string>

#include "script/command_fixture.h"

namespace dovrin::test {
namespace {

constexpr int kFirstGlyphX = 10 + 2 - 4;  // a kind-0 window at (10, 10)
constexpr int kFirstLineY = 10 + 25;

using InputTest = CommandTest;

// Types the keys 0.6 s apart (more than the pause after each key), then Enter, and runs on
// until the input has surely ended.
void typeLine(ShellRun& run, const std::string& keys) {
    double at = run.host.now() + 0.1;
    for (const char key : keys) {
        run.host.scheduleKey(at, asciiKey(key));
        at += 0.6;
    }
    run.host.scheduleKey(at, asciiKey('\r'));
    run.runPassesFor(at - run.host.now() + 1.0);
}

TEST_F(InputTest, IntegerVariableTakesTheDigits) {
    struct Case {
        const char* keys;
        int16_t value;
    };
    for (const Case c : {Case{"1x2", 12}, Case{"999999", 32767}, Case{"-5", 5}}) {
        SCOPED_TRACE(c.keys);
        start({"' Vyro_file age", "newwin 0 10 10 t", "dim a%", "let a% = 77", "input \"Age\" a%"});
        passes(5);
        EXPECT_EQ(slot().inputActive, 1);
        EXPECT_EQ(slot().intVarValues[1], 0) << "the start clears the variable";
        typeLine(*run, c.keys);
        EXPECT_EQ(slot().intVarValues[1], c.value);
        EXPECT_EQ(slot().inputActive, 0);
        EXPECT_EQ(slot().programCounter, 5);
        // Every key is echoed after the prompt, digits or not.
        EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kFirstLineY, std::string("Age ?") + c.keys, 15));
        EXPECT_EQ(window(1).textX, 2);
        EXPECT_EQ(window(1).textY, 34);
    }
}

TEST_F(InputTest, PromptIsTheQuotedTextOrTheVariableName) {
    struct Case {
        const char* line;
        const char* prompt;
    };
    for (const Case c : {Case{"input \"Name\" n$", "Name ?"}, Case{"input n$", "n$ ?"},
                         Case{"input \"Last, first\" x y n$", "Last, first ?"}}) {
        SCOPED_TRACE(c.line);
        start({"' Vyro_file name", "newwin 0 10 10 t", "dim n$", c.line});
        passes(4);
        typeLine(*run, "ab");
        EXPECT_EQ(slot().strVarValues[1], "ab");
        EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kFirstLineY, std::string(c.prompt) + "ab", 15));
    }
}

TEST_F(InputTest, KindTwoWindowHasNoPromptAndKeepsTheValue) {
    start({"' Vyro_file pad", "newwin 2 10 10 pad", "dim n$", "let n$ = \"old\"", "input n$"});
    passes(5);
    EXPECT_EQ(slot().inputActive, 0);
    EXPECT_EQ(slot().strVarValues[1], "old");
    typeLine(*run, "ab");
    EXPECT_EQ(slot().strVarValues[1], "oldab");
    EXPECT_EQ(slot().programCounter, 5);
}

TEST_F(InputTest, KeyBeforeTheInputIsItsFirstKey) {
    start({"' Vyro_file early", "newwin 0 10 10 t", "dim n$", "input n$"});
    passes(2);
    pressKey('z');
    passes(1);  // "dim" runs, and this pass polls the key
    passes(1);  // "input" starts and takes the key at once
    EXPECT_EQ(slot().strVarValues[1], "z");
    EXPECT_EQ(window(1).textX, 2 + 8 * 5);  // "n$ ?" and the echo
}

TEST_F(InputTest, CaretBlinksEveryHalfSecond) {
    start({"' Vyro_file caret", "newwin 0 10 10 t", "dim n$", "input n$"});
    passes(4);
    const int caretX = 10 + window(1).textX - 4;
    EXPECT_EQ(window(1).caretShown, 1);
    EXPECT_TRUE(textDrawnAt(caretX, kFirstLineY, "_", 15));
    run->runPassesFor(0.4);
    EXPECT_EQ(window(1).caretShown, 1);
    run->runPassesFor(0.2);
    EXPECT_EQ(window(1).caretShown, 0);
    EXPECT_TRUE(textDrawnAt(caretX, kFirstLineY, "_", 0));
    EXPECT_EQ(slot().programCounter, 3);
}

TEST_F(InputTest, InkeyTakesTheLastKey) {
    start({"' Vyro_file keys", "dim k%", "dim s$", "rem", "inkey$ k%", "inkey$ s$", "inkey$ k%"});
    passes(3);
    pressKey('7');
    passes(1);  // "rem"; the poll takes the 7
    pressKey('q');
    passes(1);
    EXPECT_EQ(slot().intVarValues[1], 7);
    passes(1);
    EXPECT_EQ(slot().strVarValues[1], "q");
    passes(1);  // no key pending
    EXPECT_EQ(slot().intVarValues[1], 0);
}

using SleepTest = CommandTest;

TEST_F(SleepTest, ShortOrMissingDurationsPassAtOnce) {
    for (const char* line : {"sleep", "sleep 0", "sleep -3"}) {
        SCOPED_TRACE(line);
        start({"' Vyro_file nap", line});
        passes(2);
        EXPECT_EQ(slot().programCounter, 2);
        EXPECT_EQ(slot().sleepStart, 0);
    }
}

// The "sleep 1.5" on line 1, just begun, keeps its line current for 1.5 s.
void expectSleepOfOneAndAHalfSeconds(ShellRun& run, const ScriptSlot& slot) {
    EXPECT_EQ(slot.programCounter, 1);
    run.runPassesFor(1.45);
    EXPECT_EQ(slot.programCounter, 1);
    run.runPassesFor(0.1);
    EXPECT_EQ(slot.programCounter, 2);
    EXPECT_EQ(slot.sleepStart, 0);
}

TEST_F(SleepTest, KeepsItsLineForItsDuration) {
    start({"' Vyro_file nap", "sleep 1.5"});
    passes(2);
    expectSleepOfOneAndAHalfSeconds(*run, slot());
}

TEST_F(SleepTest, EndsOnTimeAcrossMidnight) {
    // The boot takes the same virtual time on every run: measure it, then start the shell so
    // that the sleep begins half a second before midnight.
    double bootSeconds = 0;
    {
        TestDrive probeDrive;
        probeDrive.writeBootScript({"' Vyro_file probe"});
        ShellRun probe(probeDrive);
        probe.startDesktop();
        bootSeconds = probe.host.now();
    }
    HeadlessOptions options;
    options.startTimeOfDaySeconds = 86400 - bootSeconds - 0.5;
    start({"' Vyro_file nap", "sleep 1.5"}, options);
    passes(2);
    ASSERT_GT(slot().sleepStart, 86399);
    expectSleepOfOneAndAHalfSeconds(*run, slot());
}

}  // namespace
}  // namespace dovrin::test
