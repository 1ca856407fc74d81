// The session's input as a headless timeline: every key the window delivers has a name that
// the timeline reads back as the same key, and times become waits.
#include "host/sdl/input_recorder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/headless/timeline.h"

namespace dovrin {
namespace {

// Only the kind and the key are set; the other fields keep their defaults.
InputEvent keyEvent(uint8_t code, uint8_t scanCode) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.key = KeyStroke{code, scanCode};
    return event;
}

// Each key goes out through timelineLine and back through parseTimelineLine, so a name that only
// one side knows fails here.
TEST(InputRecorderTest, EveryKeyReadsBackAsTheSameKey) {
    std::vector<KeyStroke> keys;
    // Printable ASCII, space (32) to tilde (126); 127 is left out.
    for (int code = 32; code < 127; ++code) {
        keys.push_back(KeyStroke{static_cast<uint8_t>(code), 0});
    }
    for (uint8_t code : {27, 9, 13, 8}) {
        keys.push_back(KeyStroke{code, 0});
    }
    // Keys without a character have code 0, so the scan code alone tells them apart.
    for (uint8_t scan : {72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 59, 60, 64, 68}) {
        keys.push_back(KeyStroke{0, scan});
    }
    for (const KeyStroke& key : keys) {
        std::optional<std::string> line = timelineLine(keyEvent(key.code, key.scanCode));
        ASSERT_TRUE(line) << int(key.code) << "/" << int(key.scanCode);
        std::optional<TimelineCommand> command = parseTimelineLine(*line, "recorded", 1);
        ASSERT_TRUE(command) << *line;
        ASSERT_EQ(command->keys.size(), 1U) << *line;
        EXPECT_EQ(command->keys[0].code, key.code) << *line;
        EXPECT_EQ(command->keys[0].scanCode, key.scanCode) << *line;
    }
    // A key without a name gives an empty optional instead of a line that could not be read back.
    EXPECT_FALSE(timelineLine(keyEvent(200, 0)));
    EXPECT_FALSE(timelineLine(keyEvent(0, 133)));
}

TEST(InputRecorderTest, ASessionBecomesWaitsAndEvents) {
    std::ostringstream out;
    InputRecorder recorder(out);
    InputEvent move;
    move.kind = InputKind::MouseMove;
    move.x = 40;
    move.y = 70;
    InputEvent press;
    press.kind = InputKind::MouseButtonDown;
    InputEvent release;
    release.kind = InputKind::MouseButtonUp;
    InputEvent right = press;
    right.button = MouseButton::Right;

    recorder.record(1.2344, move);
    // Waits are differences of rounded times: 1.2344 becomes 1.234 and 1.2346 becomes 1.235, hence
    // 0.001. Rounding the raw gap of 0.0002 would give no wait. The next wait is 2.500 - 1.235 =
    // 1.265.
    recorder.record(1.2346, press);  // rounds to the next millisecond
    recorder.record(1.2346, release);
    recorder.record(2.5, right);
    recorder.record(2.5, keyEvent(0, 200));  // no name: left out
    recorder.record(3.0, keyEvent(27, 0));
    // Ending at 10.0 adds the 7 seconds after the last key, so a replay lasts as long as the
    // session.
    recorder.finish(10.0);
    EXPECT_EQ(out.str(),
              "wait 1.234\nmove 40 70\nwait 0.001\npress left\nrelease left\nwait 1.265\n"
              "press right\nwait 0.500\nkey ESC\nwait 7.000\n");

    std::istringstream in(out.str());
    const std::vector<TimelineCommand> commands = parseTimeline(in, "recorded").commands();
    // 1.234 + 0.001 + 1.265 + 0.5 + 7 = 10: rounding does not add up over a session, and commands
    // other than waits must count zero seconds.
    double total = 0;
    for (const TimelineCommand& command : commands) {
        total += command.seconds;
    }
    EXPECT_DOUBLE_EQ(total, 10.0);
}

}  // namespace
}  // namespace dovrin
