// The title bar's message: shown for its seconds, replaced by a newer one, kept to one line of
// ASCII.
#include "host/sdl/message_line.h"

#include <gtest/gtest.h>

namespace dovrin {
namespace {

TEST(MessageLineTest, AMessageStandsForItsSecondsAndTheNewestWins) {
    MessageLine line;
    EXPECT_EQ(line.title(), "Dovrin");
    EXPECT_FALSE(line.expire(1e9));

    line.show("BOOT.BAS:3: variable not dimmed (b%)", 10);
    EXPECT_EQ(line.title(), "Dovrin - BOOT.BAS:3: variable not dimmed (b%)");
    EXPECT_EQ(line.endSeconds(), 10 + MessageLine::kShowSeconds);
    line.show("cannot run GAME.EXE", 12);  // the newer message, with its own time
    EXPECT_FALSE(line.expire(10 + MessageLine::kShowSeconds));
    EXPECT_EQ(line.title(), "Dovrin - cannot run GAME.EXE");
    EXPECT_TRUE(line.expire(12 + MessageLine::kShowSeconds));
    EXPECT_EQ(line.title(), "Dovrin");
    EXPECT_FALSE(line.expire(1e9));
}

TEST(MessageLineTest, ATitleIsOneLineOfAsciiOfBoundedLength) {
    MessageLine line;
    line.show("two\nlines\t\x82t\xE9", 0);
    EXPECT_EQ(line.title(), "Dovrin - two lines ?t?");
    line.show(std::string(1000, 'x'), 0);
    EXPECT_EQ(line.title().size(), std::string("Dovrin - ").size() + MessageLine::kLongestMessage);
}

}  // namespace
}  // namespace dovrin
