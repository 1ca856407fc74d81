// "print": the text at the cursor of kind-0 windows with its wrap, line ends and scroll, the
// scroll of the desktop's larger text area, and positioned text in kind-2 windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/command_fixture.h"

namespace dovrin::test {
namespace {

// A kind-0 window at (10, 10): its text cursor starts at (2, 25), so the first glyph's
// reference point is screen (8, 35).
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kFirstGlyphX = kLeft + 2 - 4;
constexpr int kFirstLineY = kTop + 25;

using PrintTest = CommandTest;

struct LineEndCase {
    const char* setup;  // a line before the print
    const char* print;  // the print line as stored
    const char* drawn;  // what must stand at the start of the first line
    int16_t textX;
    int16_t textY;
};

TEST_F(PrintTest, LineEndsAndNumbers) {
    const LineEndCase cases[] = {
        {"rem", "print", "", 2, 34},
        {"rem", "print \"ab\";", "ab", 18, 25},
        {"rem", "print \"ab\"; ", "ab", 2, 34},
        {"rem", "print \"a, b\";", "a, b", 34, 25},
        {"let n% = 42", "print n% ;", " 42", 26, 25},
        {"let n% = -7", "print n% ;", "-7", 18, 25},
        // The semicolon belongs to token 2 here, which then names no variable.
        {"let n% = 42", "print n%;", "n%;", 26, 25},
    };
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.print);
        start({"' Vyro_file print", "newwin 0 10 10 t", "dim n%", c.setup, c.print});
        passes(5);
        EXPECT_EQ(window(1).textX, c.textX);
        EXPECT_EQ(window(1).textY, c.textY);
        EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kFirstLineY, c.drawn, 15));
        const int drawnPixels = countColour(kLeft + 4, kTop + 24, kLeft + 316, kTop + 196, 15);
        if (std::string(c.drawn).empty()) {
            EXPECT_EQ(drawnPixels, 0);
        } else {
            EXPECT_GT(drawnPixels, 0);
        }
        if (c.drawn[0] == ' ') {
            // The blank before a number that is not negative takes the first cell.
            EXPECT_EQ(
                countColour(kFirstGlyphX + 7, kFirstLineY, kFirstGlyphX + 14, kFirstLineY + 7, 15),
                0);
        }
    }
}

TEST_F(PrintTest, WrapsAfterThirtyNineCharacters) {
    const std::string text = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM";  // 39 characters
    struct Case {
        std::size_t length;
        int16_t textX;
        int16_t textY;
    };
    for (const Case c : {Case{38, 306, 25}, Case{39, 2, 34}, Case{40, 10, 34}}) {
        SCOPED_TRACE(c.length);
        std::string line = "print \"" + text.substr(0, std::min<std::size_t>(c.length, 39));
        line += c.length > 39 ? "N\";" : "\";";
        start({"' Vyro_file wrap", "newwin 0 10 10 t", line});
        passes(3);
        EXPECT_EQ(window(1).textX, c.textX);
        EXPECT_EQ(window(1).textY, c.textY);
        EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kFirstLineY, text.substr(0, 38), 15));
        if (c.length == 40) {
            EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kFirstLineY + 9, "N", 15));
        }
    }
}

TEST_F(PrintTest, LineEndAfterTheLineAt187ScrollsTheWindow) {
    std::vector<std::string> lines = {"' Vyro_file scroll", "newwin 0 10 10 t"};
    for (char row = 'A'; row < 'A' + 19; ++row) {
        lines.push_back(std::string("print \"row ") + row + "\"");
    }
    start(lines);
    passes(2 + 18);
    ASSERT_EQ(window(1).textY, 187);
    ASSERT_TRUE(textDrawnAt(kFirstGlyphX, kTop + 34, "row B", 15));
    std::vector<int> secondLine;
    for (int y = kTop + 34; y < kTop + 43; ++y) {
        for (int x = kLeft + 3; x <= kLeft + 316; ++x) {
            secondLine.push_back(pixel(x, y));
        }
    }

    passes(1);  // the line at 187, whose line end scrolls
    EXPECT_EQ(window(1).textX, 2);
    EXPECT_EQ(window(1).textY, 187);
    std::vector<int> firstLine;
    for (int y = kTop + 25; y < kTop + 34; ++y) {
        for (int x = kLeft + 3; x <= kLeft + 316; ++x) {
            firstLine.push_back(pixel(x, y));
        }
    }
    EXPECT_EQ(firstLine, secondLine);
    EXPECT_TRUE(textDrawnAt(kFirstGlyphX, kTop + 178, "row S", 15));
    EXPECT_EQ(countColour(kLeft + 3, kTop + 187, kLeft + 316, kTop + 196, 15), 0);
    // The frame around the text area is not moved.
    EXPECT_EQ(pixel(kLeft + 1, kTop + 100), 15);
}

TEST_F(PrintTest, DesktopTextAreaScrollsWhole) {
    // With no window the desktop entry (639 x 479) is printed to; its text area is far
    // larger than the scroll's temporary buffer.
    start({"' Vyro_file desktop", "print"});
    ASSERT_EQ(shell().snapshot().focusedWindow, 0);
    const auto pattern = [](int x, int y) { return (x / 50 + y) % 15 + 1; };
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            display().setPixel(x, y, pattern(x, y));
        }
    }
    window(0).textX = 2;
    window(0).textY = 460;
    passes(2);

    EXPECT_EQ(window(0).textX, 2);
    EXPECT_EQ(window(0).textY, 460);
    int misplaced = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            int expected = pattern(x, y);
            if (x >= 3 && x <= 635 && y >= 25 && y <= 475) {
                expected = y <= 465 ? pattern(x, y + 9) : 0;
            }
            misplaced += pixel(x, y) == expected ? 0 : 1;
        }
    }
    EXPECT_EQ(misplaced, 0);
}

TEST_F(PrintTest, KindTwoPlacesTextAtItsCoordinates) {
    start({"' Vyro_file placed", "newwin 2 10 10 pad", "dim n%", "let n% = -3",
           "print 10 20 \"hello world\" 14", "print 10 40 hello world 14", "print 10 60 n% 12 99",
           "print 10 80 \"clamped\" 99"});
    passes(8);
    EXPECT_TRUE(textDrawnAt(kLeft + 10, kTop + 20, "hello world", 14));
    // Without quotes the text is token 2, the x coordinate itself.
    EXPECT_TRUE(textDrawnAt(kLeft + 10, kTop + 40, "10", 14));
    EXPECT_EQ(countColour(kLeft + 10 + 7 + 16, kTop + 40, kLeft + 10 + 7 + 88, kTop + 47, 14), 0);
    // A variable takes its colour from token 5, literal text from the last token.
    EXPECT_TRUE(textDrawnAt(kLeft + 10, kTop + 60, "-3", 12));
    EXPECT_TRUE(textDrawnAt(kLeft + 10, kTop + 80, "clamped", 15));
    EXPECT_EQ(window(1).textX, 0);
    EXPECT_EQ(window(1).textY, 0);
}

}  // namespace
}  // namespace dovrin::test
