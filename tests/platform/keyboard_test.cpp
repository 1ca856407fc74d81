// The key poll: the text of ordinary and extended keys, and the 15-key type-ahead buffer.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "platform/input_port.h"
#include "support/test_drive.h"

namespace dovrin::testing {
namespace {

// Keys are scheduled on a headless host by time, and a Keyboard reads them through an InputPort on
// that host. Each poll takes the oldest key as a string, and an empty string means that none is
// waiting, which is what ends the reading loops.
struct KeyCase {
    KeyStroke key;
    std::string expected;
};

TEST(Keyboard, KeysReadAsOneOrTwoCharacters) {
    // An extended key reads as a zero character and then its code as a character: 72 gives 'H'.
    // The brace form keeps that zero, where a plain literal would end at it.
    const std::vector<KeyCase> cases = {
        {asciiKey('a'), "a"},
        {asciiKey(27), "\x1b"},
        {asciiKey(9), "\t"},
        {asciiKey(13), "\r"},
        {asciiKey(8), "\b"},
        {extendedKey(72), std::string{'\0', 'H'}},
        {extendedKey(80), std::string{'\0', 'P'}},
        {extendedKey(68), std::string{'\0', 'D'}},
    };
    HeadlessHost host;
    // All eight keys are due at once, which stays within the fifteen the buffer holds.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        host.scheduleKey(0, cases[i].key);
    }
    InputPort port(host);
    Keyboard keyboard(port);
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyboard.pollKey(), c.expected);
    }
    EXPECT_EQ(keyboard.pollKey(), "");
}

TEST(Keyboard, KeyPendingDoesNotTakeTheKey) {
    HeadlessHost host;
    InputPort port(host);
    Keyboard keyboard(port);
    EXPECT_FALSE(keyboard.keyPending());
    host.scheduleKey(0.5, asciiKey('x'));
    // The key is due at 0.5 and the clock has not got there yet.
    EXPECT_FALSE(keyboard.keyPending());
    host.waitUntil(1);
    EXPECT_TRUE(keyboard.keyPending());
    EXPECT_TRUE(keyboard.keyPending());
    EXPECT_EQ(keyboard.pollKey(), "x");
    EXPECT_FALSE(keyboard.keyPending());
}

TEST(Keyboard, TypeAheadHoldsFifteenKeysAndDropsTheSixteenth) {
    HeadlessHost host;
    // Sixteen keys, 'a' to 'p', are due before the first poll, so 'p' is the one lost.
    for (char c = 'a'; c < 'a' + 16; ++c) {
        host.scheduleKey(0, asciiKey(c));
    }
    InputPort port(host);
    Keyboard keyboard(port);
    std::string typed;
    for (std::string key = keyboard.pollKey(); !key.empty(); key = keyboard.pollKey()) {
        typed += key;
    }
    EXPECT_EQ(typed, "abcdefghijklmno");
}

TEST(Keyboard, TypeAheadTakesNewKeysOnceThereIsRoom) {
    HeadlessHost host;
    for (char c = 'a'; c < 'a' + 15; ++c) {
        host.scheduleKey(0, asciiKey(c));
    }
    host.scheduleKey(1, asciiKey('z'));
    InputPort port(host);
    Keyboard keyboard(port);
    // This poll comes before the wait: it leaves 14 keys, 'b' to 'o', so 'z', due at 1, fits as
    // the fifteenth.
    EXPECT_EQ(keyboard.pollKey(), "a");
    host.waitUntil(2);
    std::string typed;
    for (std::string key = keyboard.pollKey(); !key.empty(); key = keyboard.pollKey()) {
        typed += key;
    }
    EXPECT_EQ(typed, "bcdefghijklmnoz");
}

}  // namespace
}  // namespace dovrin::testing
