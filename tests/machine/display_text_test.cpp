// The display's own text output: the cell grid of each mode, glyph cells, wrapping and
// scrolling.
#include <gtest/gtest.h>

#include <string>

#include "display_fixture.h"
#include "machine/font.h"

namespace dovrin::test {
namespace {

using DisplayText = DisplayFixture;

TEST_F(DisplayText, EachModeHasItsGrid) {
    struct Case {
        int mode, width, height, rows, columns, cellHeight;
    };
    // Cells are 8 pixels wide in each mode, so the grid follows from the size: 640 / 8 = 80
    // columns and 480 / 16 = 30 rows in mode 12, 320 / 8 = 40 and 200 / 8 = 25 in mode 13.
    for (const Case& c : {Case{0, 640, 400, 25, 80, 16}, Case{7, 320, 200, 25, 40, 8},
                          Case{12, 640, 480, 30, 80, 16}, Case{13, 320, 200, 25, 40, 8}}) {
        ASSERT_TRUE(display.setDisplayMode(static_cast<DisplayMode>(c.mode)));
        EXPECT_EQ(display.width(), c.width) << c.mode;
        EXPECT_EQ(display.height(), c.height) << c.mode;
        EXPECT_EQ(display.textRows(), c.rows) << c.mode;
        EXPECT_EQ(display.textColumns(), c.columns) << c.mode;
        EXPECT_EQ(display.cellHeight(), c.cellHeight) << c.mode;
        // Stops the test on a wrong row count, because the next check reads the first row.
        ASSERT_EQ(display.textCells().size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(display.textCells()[0], std::string(c.columns, ' '));
    }
}

TEST_F(DisplayText, PrintWritesCellsAndMovesTheCursor) {
    display.printText("Hi", LineEnd::No);
    // Cursor rows and columns count from 1, while the rows and characters of textCells count from
    // 0.
    EXPECT_EQ(display.textCursorRow(), 1);
    EXPECT_EQ(display.textCursorColumn(), 3);
    display.printText("x", LineEnd::Yes);
    EXPECT_EQ(display.textCells()[0].substr(0, 4), "Hix ");
    EXPECT_EQ(display.textCursorRow(), 2);
    EXPECT_EQ(display.textCursorColumn(), 1);

    display.setTextCursor(5, 10);
    display.printText("ab", LineEnd::No);
    // Column 10 is index 9, so the slice starts one cell earlier and also shows that the cells on
    // both sides stayed blank.
    EXPECT_EQ(display.textCells()[4].substr(8, 4), " ab ");

    // A full row followed by a line end moves down one row, not two.
    display.setTextCursor(7, 1);
    display.printText(std::string(80, 'z'), LineEnd::Yes);
    // The cursor must not have wrapped already when the line end arrives, or it would stand on row
    // 9.
    EXPECT_EQ(display.textCursorRow(), 8);
    EXPECT_EQ(display.textCells()[7], std::string(80, ' '));

    // Past the last column the text goes on at the start of the next row.
    display.setTextCursor(10, 79);
    display.printText("wrap", LineEnd::No);
    EXPECT_EQ(display.textCells()[9].substr(78), "wr");
    EXPECT_EQ(display.textCells()[10].substr(0, 3), "ap ");
}

TEST_F(DisplayText, CursorIsClampedToTheGridAndKeepsItsShape) {
    display.setTextCursor(0, -4);
    EXPECT_EQ(display.textCursorRow(), 1);
    EXPECT_EQ(display.textCursorColumn(), 1);
    // A position outside the grid is pulled to the last cell, 30 and 80, but the shape given with
    // it still takes effect.
    display.setTextCursor(99, 99, TextCursorShape{true, 0, 7});
    EXPECT_EQ(display.textCursorRow(), 30);
    EXPECT_EQ(display.textCursorColumn(), 80);
    EXPECT_EQ(display.textCursorShape().firstScanLine, 0);
    EXPECT_EQ(display.textCursorShape().lastScanLine, 7);
}

TEST_F(DisplayText, EachCharacterWritesItsWholeCellFromTheModesFont) {
    for (int mode : {0, 7, 12, 13}) {
        display.setDisplayMode(static_cast<DisplayMode>(mode));
        const int h = display.cellHeight();
        const int left = 4 * 8, top = 2 * h;  // row 3, column 5
        // Paints the cell and a rim one pixel wide in colour 4. Background bits must then really
        // be written as 0, and a glyph that spills over its cell damages the rim.
        display.fillBox(left - 1, top - 1, left + 8, top + h, 4);
        // The space comes after a letter to prove that it erases the glyph beneath it.
        for (const char* text : {"A", " ", "g"}) {
            display.setTextCursor(3, 5);
            display.printText(text, LineEnd::No);
            for (int row = 0; row < h; ++row) {
                // A plain char may be signed, so the cast keeps the code from turning negative
                // when it selects a glyph.
                const int code = static_cast<unsigned char>(text[0]);
                const uint8_t bits = h == 16 ? tallFontRow(code, row) : romFontRow(code, row);
                for (int bit = 0; bit < 8; ++bit) {
                    // The highest bit is the leftmost pixel, so bit 0 of this loop tests 0x80 at x
                    // = left.
                    const int expected = (bits & (0x80 >> bit)) != 0 ? 15 : 0;
                    ASSERT_EQ(display.getPixel(left + bit, top + row), expected)
                        << "mode " << mode << " '" << text << "' row " << row;
                }
            }
        }
        // The cells' neighbours keep their colour.
        EXPECT_EQ(display.getPixel(left - 1, top), 4) << mode;
        EXPECT_EQ(display.getPixel(left + 8, top + h - 1), 4) << mode;
        EXPECT_EQ(display.getPixel(left, top + h), 4) << mode;
    }
}

TEST_F(DisplayText, BottomRowScrollsOnLineEndOrWrapButNotWhenJustFilled) {
    display.setDisplayMode(DisplayMode::Low16Colours);  // 40 x 25 cells of 8 x 8
    display.setTextCursor(24, 1);
    display.printText("up", LineEnd::No);
    display.setPixel(100, 23 * 8 + 3, 9);  // a mark in row 24's band, away from the text
    display.setTextCursor(25, 1);
    // Forty characters fill the last row exactly. The scroll has to wait for more output, so row
    // 24 and the mark stay where they are.
    display.printText(std::string(40, 'a'), LineEnd::No);
    EXPECT_EQ(display.textCells()[24], std::string(40, 'a'));
    EXPECT_EQ(display.textCells()[23].substr(0, 3), "up ");
    EXPECT_EQ(display.getPixel(100, 23 * 8 + 3), 9);

    display.printText("b", LineEnd::No);  // wraps below the last row
    EXPECT_EQ(display.textCells()[22].substr(0, 3), "up ");
    EXPECT_EQ(display.textCells()[23], std::string(40, 'a'));
    EXPECT_EQ(display.textCells()[24], "b" + std::string(39, ' '));
    EXPECT_EQ(display.textCursorRow(), 25);
    EXPECT_EQ(display.textCursorColumn(), 2);
    // The mark was at y = 187 and one text row is 8 pixels, so it is now at 179.
    EXPECT_EQ(display.getPixel(100, 22 * 8 + 3), 9);  // pixels move up one row
    // The row of a's has moved into the band where the mark was. Pixel x = 100 is bit 4 of its
    // cell and y = 187 is glyph row 3, so the font tells which colour belongs there.
    const bool aBit = (romFontRow('a', 3) & (0x80 >> (100 % 8))) != 0;
    EXPECT_EQ(display.getPixel(100, 23 * 8 + 3), aBit ? 15 : 0);  // now row 25's glyphs

    // Even an empty text scrolls when it ends the line here, which moves the mark up again, to y =
    // 171.
    display.printText("", LineEnd::Yes);  // a line end on the last row
    EXPECT_EQ(display.textCells()[23], "b" + std::string(39, ' '));
    EXPECT_EQ(display.textCells()[24], std::string(40, ' '));
    EXPECT_EQ(display.getPixel(100, 21 * 8 + 3), 9);
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(display.getPixel(x, 199), 0) << x;  // the new bottom row is blank
    }
}

TEST_F(DisplayText, ClearScreenAndModeChangesEmptyTheGrid) {
    display.printText("hello", LineEnd::Yes);
    display.printText("world", LineEnd::No);
    display.clearScreen();
    EXPECT_EQ(display.textCells()[0], std::string(80, ' '));
    EXPECT_EQ(display.textCursorRow(), 1);
    EXPECT_EQ(display.textCursorColumn(), 1);
    // The glyph pixels have to go as well as the cells, so the whole screen must read as colour 0.
    EXPECT_EQ(countColour(0), 640 * 480);

    display.setTextCursor(4, 4);
    display.printText("again", LineEnd::No);
    // Changing the mode without clearing first must also drop the text and send the cursor home.
    // This mode has 80 columns too, so a row that survived would show up in the comparison.
    display.setDisplayMode(DisplayMode::Text);
    EXPECT_EQ(display.textCells()[3], std::string(80, ' '));
    EXPECT_EQ(display.textCursorRow(), 1);
    EXPECT_EQ(display.textCursorColumn(), 1);
}

}  // namespace
}  // namespace dovrin::test
