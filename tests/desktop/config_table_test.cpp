// Reading \dovrin.ini: comment lines, empty values, short and long files, and the numbers.
#include "desktop/config_table.h"

#include <gtest/gtest.h>

namespace dovrin {
namespace {

TEST(ConfigTable, ValueLinesFillTheEntriesInOrder) {
    struct Case {
        const char* what;
        const char* text;
        // The text fills entries from index 1, so first[0] is compared with entries[1]; entry 0
        // takes no line.
        std::array<const char*, 4> first;  // entries 1-4
    };
    const Case cases[] = {
        {"comments skipped", "' mode\r\n12\r\n' unused\r\n0\r\n1\r\n", {"12", "0", "1", ""}},
        {"a comment as the last line", "12\r\n0\r\n'end", {"12", "0", "", ""}},
        {"empty lines are values", "12\r\n\r\n\r\nW.BMP\r\n", {"12", "", "", "W.BMP"}},
        {"LF alone ends a line", "7\n0\n1 \n", {"7", "0", "1 ", ""}},
        {"last line without a line end", "13\r\n0", {"13", "0", "", ""}},
        {"a quote later in the line is no comment", " 'x\r\n", {" 'x", "", "", ""}},
        {"empty file", "", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        ConfigTable table;
        // A leftover value shows that readText clears what the text doesn't reach: the empty file
        // and the one-line case supply no second value, yet entry 2 must come back empty.
        table.entries[2] = "stale";
        table.readText(c.text);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], c.first[k - 1])
                << c.what << ", entry " << k;
        }
        // No case has ten values, so the last entry must be empty, however short the text.
        EXPECT_EQ(table.entries[10], "") << c.what;
    }
}

TEST(ConfigTable, LinesAfterTheTenthValueAreIgnored) {
    ConfigTable table;
    table.readText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n");
    EXPECT_EQ(table.entries[10], "10");
    // The surplus values 11 and 12 must not wrap round into the unused slot 0 either.
    EXPECT_EQ(table.entries[0], "");
}

TEST(ConfigTable, NumberIsTheLeadingDecimalWithBlanksIgnored) {
    struct Case {
        const char* text;
        double value;
    };
    // Blanks vanish even between digits, so "1 2" gives 12, while other text ends the number: "5
    // minutes" gives 5. The & forms give 0, not a hexadecimal or octal value.
    const Case cases[] = {
        {"12", 12}, {" 12 ", 12}, {"1 2", 12}, {"0.5", 0.5},  {"5 minutes", 5}, {"", 0},
        {"abc", 0}, {"-3", -3},   {"01", 1},   {"2.5e1", 25}, {"&HC", 0},       {"&12", 0},
    };
    for (const Case& c : cases) {
        ConfigTable table;
        table.entries[7] = c.text;
        EXPECT_DOUBLE_EQ(table.number(ConfigEntry::IdleMinutes), c.value) << '"' << c.text << '"';
    }
    ConfigTable table;
    // Slot 0 holds a number here, so the 0 expected for index 0 comes from the range check and not
    // from an empty entry.
    table.entries[0] = "5";
    EXPECT_EQ(table.number(static_cast<ConfigEntry>(11)), 0);
    EXPECT_EQ(table.number(static_cast<ConfigEntry>(-1)), 0);
    EXPECT_EQ(table.number(static_cast<ConfigEntry>(0)), 0);
}

// The desktop runs in the graphics modes 7, 12 and 13 alone, as the number rounds to them.
TEST(ConfigTable, DisplayModeRoundsToSixteenBitsAndOnlyGraphicsModesRunTheDesktop) {
    struct Case {
        const char* text;
        int16_t mode;
        bool desktop;
    };
    // Rounding comes before the mode test, so "11.6" becomes 12 and runs the desktop. Too large a
    // number is held at 32767: cut to sixteen bits, 65548 would turn into 12 and pass as a desktop
    // mode.
    const Case cases[] = {
        {"12", 12, true},    {"7", 7, true},          {" 1 3", 13, true}, {"12.4", 12, true},
        {"11.6", 12, true},  {"0", 0, false},         {"9", 9, false},    {"", 0, false},
        {"-12", -12, false}, {"65548", 32767, false},
    };
    for (const Case& c : cases) {
        ConfigTable table;
        table.entries[1] = c.text;
        EXPECT_EQ(static_cast<int16_t>(table.displayMode()), c.mode) << '"' << c.text << '"';
        EXPECT_EQ(isDesktopMode(table.displayMode()), c.desktop) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace dovrin
