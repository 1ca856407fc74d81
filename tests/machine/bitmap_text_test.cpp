// Bitmap text on the 640x480 screen: where the glyphs land, what they leave alone, clipping
// at the screen edge and the mouse pointer's counter.
#include "machine/bitmap_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixture.h"
#include "machine/font.h"

namespace dovrin {
namespace {

constexpr int fullBlock = 219;  // every pixel of the 8x8 cell set

std::size_t glyphPixels(const std::string& text) {
    std::size_t count = 0;
    for (char character : text) {
        for (int row = 0; row < 8; ++row) {
            for (int bits = romFontRow(static_cast<unsigned char>(character), row); bits != 0;
                 bits &= bits - 1) {
                ++count;
            }
        }
    }
    return count;
}

class BitmapText : public test::DisplayFixture {
protected:
    void draw(TextOrigin origin, int16_t x, int16_t y, const std::string& text, int colour) {
        drawBitmapText(display, machine.mouse, origin, x, y, text, colour);
    }

    int pixel(int x, int y) const { return display.getPixel(x, y); }

    // Positions of every pixel that is not colour 0.
    std::vector<std::pair<int, int>> paintedPixels() const {
        std::vector<std::pair<int, int>> painted;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (pixel(x, y) != 0) {
                    painted.emplace_back(x, y);
                }
            }
        }
        return painted;
    }

    // Checks that the glyph of code stands with its top-left corner at (left, top) in colour.
    void expectGlyph(int code, int left, int top, int colour) const {
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                const bool set = romFontRow(code, row) & (0x80 >> column);
                EXPECT_EQ(pixel(left + column, top + row), set ? colour : 0)
                    << "code " << code << " column " << column << " row " << row;
            }
        }
    }
};

TEST_F(BitmapText, FirstGlyphStartsSevenColumnsRightOfTheReferencePoint) {
    draw({}, 100, 50, std::string(2, static_cast<char>(fullBlock)), 14);
    const auto painted = paintedPixels();
    ASSERT_EQ(painted.size(), 2u * 64);
    EXPECT_EQ(painted.front(), std::make_pair(107, 50));
    EXPECT_EQ(painted.back(), std::make_pair(122, 57));
    EXPECT_EQ(pixel(107, 53), 14);
}

TEST_F(BitmapText, WindowOriginIsAddedToTheReferencePoint) {
    draw({200, 150}, 10, 20, "Ab", 15);
    expectGlyph('A', 217, 170, 15);
    expectGlyph('b', 225, 170, 15);
    EXPECT_EQ(paintedPixels().size(), glyphPixels("Ab"));
}

TEST_F(BitmapText, NegativeReferencePointsWork) {
    // The desktop's labels and window titles can start left of or above the origin.
    draw({50, 40}, -20, -10, "X", 9);
    expectGlyph('X', 37, 30, 9);
}

TEST_F(BitmapText, ClearBitsLeaveThePixelsUnderTheText) {
    display.fillBox(0, 0, 639, 479, 4);
    draw({}, 0, 0, "A", 15);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const bool set = romFontRow('A', row) & (0x80 >> column);
            EXPECT_EQ(pixel(7 + column, row), set ? 15 : 4) << column << "," << row;
        }
    }
    EXPECT_EQ(pixel(6, 0), 4);
    EXPECT_EQ(pixel(15, 8), 4);
}

TEST_F(BitmapText, TextPastTheRightEdgeIsClippedWithoutWrapping) {
    // The first glyph's columns are 630-637, the second's 638-645; only 638 and 639 remain.
    draw({}, 623, 100, std::string(5, static_cast<char>(fullBlock)), 2);
    const auto painted = paintedPixels();
    ASSERT_EQ(painted.size(), 10u * 8);
    for (const auto& [x, y] : painted) {
        EXPECT_GE(x, 630);
        EXPECT_GE(y, 100);
        EXPECT_LE(y, 107);
    }
}

TEST_F(BitmapText, PositionsBeyondSixteenBitsStayOffTheScreen) {
    // 32767 + 32767 wraps to -2 in 16 bits, which would put the glyph at column 5.
    draw({32767, 0}, 32767, 0, "\xdb\xdb", 15);
    draw({0, 32767}, 0, 32767, "\xdb", 15);
    draw({-32768, 0}, -32768, 0, "\xdb", 15);
    EXPECT_TRUE(paintedPixels().empty());
}

TEST_F(BitmapText, ControlAndHighCharactersDrawTheirGlyphs) {
    // Line ends, tabs and escapes are no commands here; bytes above 127 are not negative.
    const std::string text = std::string("\x01\r\n\t\x1b", 5) + std::string(1, '\0') + "\x82\xff";
    draw({}, 0, 200, text, 7);
    for (std::size_t index = 0; index < text.size(); ++index) {
        expectGlyph(static_cast<unsigned char>(text[index]), 7 + 8 * static_cast<int>(index), 200,
                    7);
    }
    EXPECT_EQ(paintedPixels().size(), glyphPixels(text));
    EXPECT_GT(glyphPixels(text), 0u);
}

TEST_F(BitmapText, LeavesTheMouseCounterAsItWas) {
    MouseDriver& mouse = machine.mouse;
    mouse.mouseReset();
    mouse.mouseShow();
    ASSERT_EQ(mouse.counter(), 0);
    for (const std::string text : {"", "Hello"}) {
        draw({}, 10, 10, text, 15);
        EXPECT_EQ(mouse.counter(), 0) << '"' << text << '"';
    }
    // A pointer hidden by the caller stays hidden, one level deep.
    mouse.mouseHide();
    draw({}, 10, 10, "x", 15);
    EXPECT_EQ(mouse.counter(), -1);
}

TEST_F(BitmapText, EmptyTextDrawsNothing) {
    draw({}, 10, 10, "", 15);
    EXPECT_TRUE(paintedPixels().empty());
}

}  // namespace
}  // namespace dovrin
