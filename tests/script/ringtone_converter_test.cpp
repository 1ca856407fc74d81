// The ring-tone converter: every token shape it meets, as one table.
#include "script/ringtone_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrin {
namespace {

TEST(RingtoneConverter, WorkedExampleLine) {
    // The text after "play.nokia" keeps its leading blank, which makes one empty token.
    EXPECT_EQ(convertRingtone(160, " 4c2 8#d2 4- 4.g1"), "T160  >L4c< >L8d#< P8 L4g ");
}

TEST(RingtoneConverter, Tokens) {
    struct Case {
        const char* token;
        const char* conversion;
    };
    const std::vector<Case> cases = {
        {"4c2", ">L4c<"},
        {"8#d2", ">L8d#<"},
        {"4-", "P8"},
        {"4.g1", "L4g"},
        {"16e2", ">L16<"},
        {"8c#2", ">L8c#<"},
        {"#c2", ">c#<"},
        {"4c3", ">>L4c<<"},
        {"4c", "L4c"},
        {"8-", "P16"},
        {"-", "P0"},
        {"4C2", ">L4C<"},
        {"c2", ">c2<"},
        {"8c#", "L8c#"},
        {"8x#2", ">L8x#<"},
        {"4.-", "P8"},
        // A "#" with no note letter after it falls back to whatever stands before it; at the
        // front of the token it gives only the length and the octave shifts.
        {"#", ""},
        {"#2", "><"},
        {"#x3", ">><<"},
        {"4#", "L44#"},
        {"...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(convertRingtone(160, c.token), std::string("T160 ") + c.conversion + " ");
    }
}

TEST(RingtoneConverter, TempoAndBlanks) {
    EXPECT_EQ(convertRingtone(-7, ""), "T-7  ");
    EXPECT_EQ(convertRingtone(32767, "4c1   8d1"), "T32767 L4c   L8d ");
}

}  // namespace
}  // namespace dovrin
