// Timeline files: the lines that are read and refused, and how the commands fall on the
// virtual clock.
#include "host/headless/timeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Feeds timeline text to the parser and to a headless host, and compares the outcome with expected
// values. The first tests take single lines: a table of accepted lines with the fields they must
// yield, lines that hold no command, and lines that must throw TimelineError. The scheduling tests
// go through deliveries, which parses a whole text, schedules it on a host, then alternates
// waiting with draining the input queue until the host throws HostStopped. Its log holds state
// dumps as well as input events, so one string comparison covers order and time.
struct GoodLine {
    std::string line;
    TimelineAction action;
    double seconds;
    int16_t x, y;
    MouseButton button;
    std::vector<KeyStroke> keys;
    std::string path;
};

TEST(Timeline, ReadsEveryCommand) {
    const auto left = MouseButton::Left;
    const auto right = MouseButton::Right;
    // The rows pin where # starts a comment: after wait and png it is cut off, but "key #" and
    // "type a b#" take it as a character. Command words, button names and key names match in any
    // case, while a single character keeps its own, so "key a" and "key A" differ. Fields that an
    // action does not use must hold their defaults: zero, the left button, no keys, an empty path.
    const std::vector<GoodLine> cases = {
        {"wait 2.5", TimelineAction::Wait, 2.5, 0, 0, left, {}, ""},
        {"  wait 0   # a comment", TimelineAction::Wait, 0, 0, 0, left, {}, ""},
        {"wait 1\r", TimelineAction::Wait, 1, 0, 0, left, {}, ""},
        {"move 100 -7", TimelineAction::Move, 0, 100, -7, left, {}, ""},
        {"press right", TimelineAction::Press, 0, 0, 0, right, {}, ""},
        {"release left", TimelineAction::Release, 0, 0, 0, left, {}, ""},
        {"click right 10 20", TimelineAction::Click, 0, 10, 20, right, {}, ""},
        {"CLICK Left 10 20", TimelineAction::Click, 0, 10, 20, left, {}, ""},
        {"Wait 3", TimelineAction::Wait, 3, 0, 0, left, {}, ""},
        {"key a", TimelineAction::Key, 0, 0, 0, left, {asciiKey('a')}, ""},
        {"key #", TimelineAction::Key, 0, 0, 0, left, {asciiKey('#')}, ""},
        {"key ESC", TimelineAction::Key, 0, 0, 0, left, {asciiKey(27)}, ""},
        {"key enter", TimelineAction::Key, 0, 0, 0, left, {asciiKey(13)}, ""},
        {"KEY Esc", TimelineAction::Key, 0, 0, 0, left, {asciiKey(27)}, ""},
        {"key A", TimelineAction::Key, 0, 0, 0, left, {asciiKey('A')}, ""},
        {"key BACKSPACE", TimelineAction::Key, 0, 0, 0, left, {asciiKey(8)}, ""},
        {"key TAB", TimelineAction::Key, 0, 0, 0, left, {asciiKey(9)}, ""},
        {"key UP", TimelineAction::Key, 0, 0, 0, left, {extendedKey(72)}, ""},
        {"key PGDN", TimelineAction::Key, 0, 0, 0, left, {extendedKey(81)}, ""},
        {"key DEL", TimelineAction::Key, 0, 0, 0, left, {extendedKey(83)}, ""},
        {"key F1", TimelineAction::Key, 0, 0, 0, left, {extendedKey(59)}, ""},
        {"key F10", TimelineAction::Key, 0, 0, 0, left, {extendedKey(68)}, ""},
        {"type a b#",
         TimelineAction::Type,
         0,
         0,
         0,
         left,
         {asciiKey('a'), asciiKey(' '), asciiKey('b'), asciiKey('#')},
         ""},
        {"state out/s.json", TimelineAction::State, 0, 0, 0, left, {}, "out/s.json"},
        {"frame f.pgm", TimelineAction::Frame, 0, 0, 0, left, {}, "f.pgm"},
        {"png p.png #later", TimelineAction::Png, 0, 0, 0, left, {}, "p.png"},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<TimelineCommand> command = parseTimelineLine(c.line, "t.txt", 4);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(command);
        EXPECT_EQ(command->action, c.action);
        EXPECT_EQ(command->lineNumber, 4);
        EXPECT_DOUBLE_EQ(command->seconds, c.seconds);
        EXPECT_EQ(command->x, c.x);
        EXPECT_EQ(command->y, c.y);
        EXPECT_EQ(command->button, c.button);
        // The loop indexes the parsed keys by the expected count, so a shorter list has to stop
        // the test here.
        ASSERT_EQ(command->keys.size(), c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(command->keys[i].code, c.keys[i].code);
            EXPECT_EQ(command->keys[i].scanCode, c.keys[i].scanCode);
        }
        EXPECT_EQ(command->path, c.path);
    }
}

// A line without a command gives an empty optional, not an error. The lone \r stands for a blank
// line in a file with CRLF line ends, and a # at the start wins over any command after it.
TEST(Timeline, SkipsBlankAndCommentLines) {
    for (const char* line : {"", "   ", "\r", "# wait 5", "   #key a"}) {
        EXPECT_FALSE(parseTimelineLine(line, "t.txt", 1)) << line;
    }
}

// The lines cover unknown words, missing and surplus arguments, and numbers with trailing letters,
// a minus sign or no finite value. 40000 is refused because a coordinate is an int16_t, which ends
// at 32767. Paths are refused when they are absolute, start with ~ or have .. as a component, even
// in the middle as in a/../../b.
TEST(Timeline, RefusesMalformedLinesNamingFileAndLine) {
    const std::vector<std::string> bad = {
        "jump 3",          "wiat 1",       "wait",         "wait x",       "wait -1",
        "wait 1s",         "wait inf",     "wait nan",     "wait 1 2",     "move 5",
        "move 5 y",        "move 1.5 2",   "move 40000 0", "press",        "press middle",
        "release mid",     "click left 5", "click 5 5",    "key",          "key ESCAPE",
        "key ab",          "key F11",      "type",         "state",        "frame",
        "png a.png b.png", "state /etc/x", "png ~/x.png",  "png ../x.png", "frame a/../../b",
        "png ..",
    };
    for (const std::string& line : bad) {
        try {
            parseTimelineLine(line, "events.txt", 12);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const TimelineError& error) {
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test: it gives 0 when the message starts with file and line, npos otherwise.
            EXPECT_EQ(std::string(error.what()).rfind("events.txt:12: ", 0), 0u)
                << line << " -> " << error.what();
        }
    }
}

// Comment and blank lines count too: the bad click is only the third command but stands on the
// fifth line of the text, and 5 is what the message must say.
TEST(Timeline, FileErrorNamesTheLineNumber) {
    std::istringstream in("wait 1\n# note\n\nmove 1 2\nclick middle 3 4\nwait 1\n");
    try {
        parseTimeline(in, "run.txt");
        FAIL() << "the bad line was accepted";
    } catch (const TimelineError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("run.txt:5: ", 0), 0u) << error.what();
    }
}

// When each input of a scheduled timeline reaches the host, as "time:what" words.
std::string deliveries(const std::string& timeline, double* endSeconds = nullptr) {
    std::istringstream in(timeline);
    HeadlessOptions options;
    // With free polls the clock moves only through waits, so the logged times are the scheduled
    // ones.
    options.pollCostSeconds = 0;
    HeadlessHost host(options);
    std::vector<std::string> dumped;
    TimelineDumps dumps;
    dumps.state = [&](const TimelineCommand& command) {
        // to_string writes six decimals, so 1.05 becomes "1.050000" and the first four characters
        // give "1.05". From 10 seconds on, a decimal would be lost: 12.34 would read "12.3".
        dumped.push_back(std::to_string(host.now()).substr(0, 4) + ":state " + command.path);
    };
    double end = scheduleTimeline(parseTimeline(in, "t"), host, dumps);
    // The end has to be given to the host before the loop starts, since reaching it is what makes
    // the host throw HostStopped, the loop's only way out.
    host.setEndOfTimeline(end);
    if (endSeconds != nullptr) {
        *endSeconds = end;
    }
    std::string log;
    try {
        for (;;) {
            host.waitUntil(std::numeric_limits<double>::infinity());
            // Dumps are written before the queue is drained, so a dump and an input that share a
            // moment appear in that order, as the state and the press at 1.65 do below.
            for (const std::string& entry : dumped) {
                log += entry + " ";
            }
            dumped.clear();
            while (auto event = host.pollInput()) {
                log += std::to_string(host.now()).substr(0, 4) + ":";
                switch (event->kind) {
                    case InputKind::Key:
                        log += "k" + std::to_string(event->key.code);
                        break;
                    case InputKind::MouseMove:
                        log += "m" + std::to_string(event->x) + "," + std::to_string(event->y);
                        break;
                    case InputKind::MouseButtonDown:
                        log += "d" + std::to_string(static_cast<int>(event->button));
                        break;
                    case InputKind::MouseButtonUp:
                        log += "u" + std::to_string(static_cast<int>(event->button));
                        break;
                }
                log += " ";
            }
        }
    } catch (const HostStopped&) {
    }
    // A dump that ran during the wait that threw has not been logged by the loop yet.
    for (const std::string& entry : dumped) {
        log += entry + " ";
    }
    return log;
}

// The clock starts at 0 and wait 1 brings it to 1.00. The click moves and presses there and
// releases 0.05 s later, and key x follows at 1.05 without taking time itself. After wait 0.5,
// typing spends 0.05 s on each character: a at 1.55, b at 1.60, and the state dump at 1.65. The
// dump and the press take no time, so the timeline ends at 1.65 as well.
TEST(Timeline, CommandsFollowEachOtherOnTheClock) {
    double end = 0;
    std::string log = deliveries(
        "wait 1\nclick left 3 4\nkey x\nwait 0.5\ntype ab\nstate s.json\npress right\n", &end);
    EXPECT_EQ(log,
              "1.00:m3,4 1.00:d1 1.05:u1 1.05:k120 1.55:k97 1.60:k98 1.65:state s.json "
              "1.65:d2 ");
    EXPECT_NEAR(end, 1.65, 1e-9);
}

TEST(Timeline, EndsAtTheLastWait) {
    double end = 0;
    deliveries("key a\nwait 2\nwait 3\n", &end);
    EXPECT_DOUBLE_EQ(end, 5);
    // Waits beyond the latest moment end there rather than overflowing.
    deliveries("wait 1e308\nwait 1e308\nclick left 1 1\n", &end);
    // The two waits add up to 2e308, above the largest double of about 1.8e308. The end is held at
    // the limit itself, and the click after it adds nothing, hence the exact comparison.
    EXPECT_EQ(end, kLatestTimelineSeconds);
}

}  // namespace
}  // namespace dovrin::test
