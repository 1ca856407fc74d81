// The key poll: the text of ordinary and extended keys, and the 15-key type-ahead buffer.
#include "machine/keyboard.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/input_port.h"
#include "machine/keys.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Each test schedules key strokes on a headless host at chosen times and reads them back through a
// HostLink, an InputPort and a Keyboard stacked on that host. A poll takes the oldest waiting key
// and gives its text, and an empty string says that none is waiting. Strokes set for time 0 are
// there at the first poll, while later ones need the link to wait until their moment has passed.
struct KeyCase {
    KeyStroke key;
    std::string expected;
};

TEST(Keyboard, KeysReadAsOneOrTwoCharacters) {
    // The extended texts are built from character lists because a string made from the literal
    // "\0H" would end at its zero and come out empty. The second character is the scan code read
    // as ASCII: 72 is 'H', 80 is 'P' and 68 is 'D'.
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
    for (std::size_t i = 0; i < cases.size(); ++i) {
        host.scheduleKey(0, cases[i].key);
    }
    HostLink link(host);
    InputPort port(link);
    Keyboard keyboard(port);
    for (const KeyCase& c : cases) {
        EXPECT_EQ(keyboard.pollKey(), c.expected);
    }
    // All eight strokes have been taken, so the ninth poll finds nothing.
    EXPECT_EQ(keyboard.pollKey(), "");
}

// The shell compares polled text with keyText, and the hosts deliver strokes: the two must
// name the same key, and the strokes must be the PC's own codes.
TEST(Keyboard, EveryKeyOfTheShellReadsAsItsOwnText) {
    const std::vector<std::pair<Key, KeyStroke>> keys = {
        {Key::Enter, asciiKey(13)},
        {Key::Escape, asciiKey(27)},
        {Key::Tab, asciiKey(9)},
        {Key::CursorUp, extendedKey(72)},
        {Key::CursorDown, extendedKey(80)},
    };
    HeadlessHost host;
    for (const auto& [key, stroke] : keys) {
        EXPECT_EQ(keyStroke(key).code, stroke.code);
        EXPECT_EQ(keyStroke(key).scanCode, stroke.scanCode);
        host.scheduleKey(0, keyStroke(key));
    }
    HostLink link(host);
    InputPort port(link);
    Keyboard keyboard(port);
    for (const auto& entry : keys) {
        EXPECT_EQ(keyboard.pollKey(), keyText(entry.first));
    }
}

TEST(Keyboard, KeyPendingDoesNotTakeTheKey) {
    HeadlessHost host;
    HostLink link(host);
    InputPort port(link);
    Keyboard keyboard(port);
    EXPECT_FALSE(keyboard.keyPending());
    host.scheduleKey(0.5, asciiKey('x'));
    // The stroke is due at 0.5 s and the clock has not got there; only the wait until 1 s brings
    // it in.
    EXPECT_FALSE(keyboard.keyPending());
    link.waitUntil(1);
    EXPECT_TRUE(keyboard.keyPending());
    EXPECT_TRUE(keyboard.keyPending());
    EXPECT_EQ(keyboard.pollKey(), "x");
    EXPECT_FALSE(keyboard.keyPending());
}

TEST(Keyboard, TypeAheadHoldsFifteenKeysAndDropsTheSixteenth) {
    HeadlessHost host;
    // Sixteen strokes, 'a' to 'p', fall due before the first poll, so 'p' finds the buffer full.
    for (char c = 'a'; c < 'a' + 16; ++c) {
        host.scheduleKey(0, asciiKey(c));
    }
    HostLink link(host);
    InputPort port(link);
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
    HostLink link(host);
    InputPort port(link);
    Keyboard keyboard(port);
    // This poll must come before the wait: it leaves fourteen keys, so 'z', due at 1 s, becomes
    // the fifteenth.
    EXPECT_EQ(keyboard.pollKey(), "a");
    link.waitUntil(2);
    std::string typed;
    for (std::string key = keyboard.pollKey(); !key.empty(); key = keyboard.pollKey()) {
        typed += key;
    }
    EXPECT_EQ(typed, "bcdefghijklmnoz");
}

}  // namespace
}  // namespace dovrin::test
