// The fonts: every printable character has a glyph, box drawing joins its neighbours in both
// fonts, and the generator refuses malformed sources with the file and line of the fault.
#include "machine/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fontgen_program.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

using RowFunction = uint8_t (*)(int, int);

struct FontCase {
    const char* name;
    RowFunction row;
    int height;
};

const std::array<FontCase, 2> fonts = {{{"8x8", romFontRow, 8}, {"8x16", tallFontRow, 16}}};

int setPixels(const FontCase& font, int code) {
    int count = 0;
    for (int row = 0; row < font.height; ++row) {
        for (uint8_t bits = font.row(code, row); bits != 0; bits &= bits - 1) {
            ++count;
        }
    }
    return count;
}

TEST(Font, PrintableCharactersHaveGlyphsAndSpaceIsBlank) {
    for (const FontCase& font : fonts) {
        EXPECT_EQ(setPixels(font, 32), 0) << font.name;
        for (int code = 33; code <= 126; ++code) {
            EXPECT_GT(setPixels(font, code), 0) << font.name << " code " << code;
        }
    }
}

TEST(Font, DistinctCharactersHaveDistinctGlyphs) {
    // A copy-and-paste slip in the art shows up as two codes with the same picture.
    for (const FontCase& font : fonts) {
        for (int first = 33; first <= 126; ++first) {
            for (int second = first + 1; second <= 126; ++second) {
                bool same = true;
                for (int row = 0; row < font.height && same; ++row) {
                    same = font.row(first, row) == font.row(second, row);
                }
                EXPECT_FALSE(same) << font.name << " codes " << first << " and " << second;
            }
        }
    }
}

TEST(Font, OutOfRangeCodesAndRowsGiveZero) {
    EXPECT_EQ(romFontRow(-1, 0), 0);
    EXPECT_EQ(romFontRow(256, 0), 0);
    EXPECT_EQ(romFontRow(219, -1), 0);
    EXPECT_EQ(romFontRow(219, 8), 0);
    EXPECT_EQ(tallFontRow(-1, 0), 0);
    EXPECT_EQ(tallFontRow(256, 0), 0);
    EXPECT_EQ(tallFontRow(219, -1), 0);
    EXPECT_EQ(tallFontRow(219, 16), 0);
    // The rows just inside the range are real: the full block is set everywhere.
    EXPECT_EQ(romFontRow(219, 7), 0xFF);
    EXPECT_EQ(tallFontRow(219, 15), 0xFF);
}

TEST(Font, BitSevenIsTheLeftmostPixel) {
    // The left half block fills the left four columns, the right half block the others.
    for (const FontCase& font : fonts) {
        for (int row = 0; row < font.height; ++row) {
            EXPECT_EQ(font.row(221, row), 0xF0) << font.name << " row " << row;
            EXPECT_EQ(font.row(222, row), 0x0F) << font.name << " row " << row;
        }
    }
}

// Box drawing arms: none, single or double line towards each edge.
enum Arm { None = 0, Single = 1, Double = 2 };

struct BoxCase {
    int code;
    Arm up, down, left, right;
};

constexpr std::array<BoxCase, 40> boxCases = {{
    {179, Single, Single, None, None},     {180, Single, Single, Single, None},
    {181, Single, Single, Double, None},   {182, Double, Double, Single, None},
    {183, None, Double, Single, None},     {184, None, Single, Double, None},
    {185, Double, Double, Double, None},   {186, Double, Double, None, None},
    {187, None, Double, Double, None},     {188, Double, None, Double, None},
    {189, Double, None, Single, None},     {190, Single, None, Double, None},
    {191, None, Single, Single, None},     {192, Single, None, None, Single},
    {193, Single, None, Single, Single},   {194, None, Single, Single, Single},
    {195, Single, Single, None, Single},   {196, None, None, Single, Single},
    {197, Single, Single, Single, Single}, {198, Single, Single, None, Double},
    {199, Double, Double, None, Single},   {200, Double, None, None, Double},
    {201, None, Double, None, Double},     {202, Double, None, Double, Double},
    {203, None, Double, Double, Double},   {204, Double, Double, None, Double},
    {205, None, None, Double, Double},     {206, Double, Double, Double, Double},
    {207, Single, None, Double, Double},   {208, Double, None, Single, Single},
    {209, None, Single, Double, Double},   {210, None, Double, Single, Single},
    {211, Double, None, None, Single},     {212, Single, None, None, Double},
    {213, None, Single, None, Double},     {214, None, Double, None, Single},
    {215, Double, Double, Single, Single}, {216, Single, Single, Double, Double},
    {217, Single, None, Single, None},     {218, None, Single, None, Single},
}};

// The bits a vertical arm leaves in the top or bottom row: a single line in column 3, a
// double one in columns 2 and 4.
uint8_t verticalArmBits(Arm arm) {
    return arm == Single ? 0x10 : arm == Double ? 0x28 : 0x00;
}

// The column-0 (or column-7) pixels of a horizontal arm, one bit per row.
uint32_t horizontalArmRows(Arm arm, int height) {
    const int centre = height == 8 ? 3 : 7;
    if (arm == Single) {
        return 1u << centre;
    }
    return arm == Double ? (1u << (centre - 1)) | (1u << (centre + 1)) : 0u;
}

uint32_t edgeColumnRows(const FontCase& font, int code, uint8_t columnBit) {
    uint32_t rows = 0;
    for (int row = 0; row < font.height; ++row) {
        if (font.row(code, row) & columnBit) {
            rows |= 1u << row;
        }
    }
    return rows;
}

TEST(Font, BoxDrawingArmsReachTheEdgesAndJoin) {
    // Two cells join without a gap or a step exactly when the arm of one meets the same
    // pattern of the other at the shared edge; no stray pixel may touch an edge without an arm.
    for (const FontCase& font : fonts) {
        for (const BoxCase& box : boxCases) {
            SCOPED_TRACE(std::string(font.name) + " code " + std::to_string(box.code));
            EXPECT_EQ(font.row(box.code, 0), verticalArmBits(box.up));
            EXPECT_EQ(font.row(box.code, font.height - 1), verticalArmBits(box.down));
            EXPECT_EQ(edgeColumnRows(font, box.code, 0x80),
                      horizontalArmRows(box.left, font.height));
            EXPECT_EQ(edgeColumnRows(font, box.code, 0x01),
                      horizontalArmRows(box.right, font.height));
        }
    }
}

TEST(Font, BlockElementsFillTheirPartOfTheTallCell) {
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(tallFontRow(220, row), row >= 8 ? 0xFF : 0x00) << "lower half, row " << row;
        EXPECT_EQ(tallFontRow(223, row), row < 8 ? 0xFF : 0x00) << "upper half, row " << row;
    }
}

TEST(Font, IntegralHalvesJoinAcrossTheCellEdge) {
    for (const FontCase& font : fonts) {
        EXPECT_NE(font.row(244, font.height - 1), 0) << font.name;
        EXPECT_EQ(font.row(244, font.height - 1), font.row(245, 0)) << font.name;
    }
}

// Runs the generator on sources written to a fresh folder and keeps its exit status and
// standard error.
class FontGenerator : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        folder_.writeFile(name, text);
        return path(name);
    }
    // Where a file of the folder is, written or not.
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    // Exit status of the generator on the two sources; its standard error goes to errors.
    int run(const std::string& small, const std::string& tall) {
        const std::string command = std::string("\"") + DOVRIN_FONTGEN_PROGRAM + "\" \"" + small +
                                    "\" \"" + tall + "\" \"" + path("out.cpp") + "\" 2>\"" +
                                    path("errors.txt") + "\"";
        const int status = std::system(command.c_str());
        errors = folder_.readFile("errors.txt");
        return status;
    }

    bool outputWritten() const { return folder_.exists("out.cpp"); }

    std::string errors;

private:
    test::TempFolder folder_;
};

std::string smallGlyph(int code, int rows = 8, const std::string& row = "..####..") {
    std::string text = "char " + std::to_string(code) + "\n";
    for (int i = 0; i < rows; ++i) {
        text += row + "\n";
    }
    return text;
}

TEST_F(FontGenerator, AcceptsTheRealSources) {
    EXPECT_EQ(run(DOVRIN_SOURCE_DIR "/fonts/font8x8.txt", DOVRIN_SOURCE_DIR "/fonts/font8x16.txt"),
              0)
        << errors;
    EXPECT_TRUE(outputWritten());
}

TEST_F(FontGenerator, RejectsMalformedSourcesNamingFileAndLine) {
    struct Case {
        const char* fault;
        std::string text;
        std::string expected;  // the start of the message after the file name
    };
    const std::string good = "; comment\n\n" + smallGlyph(65);  // lines 1-11
    const Case cases[] = {
        {"narrow row", good + smallGlyph(66, 3) + "..###..\n",
         ":16: row 4 of glyph 66 is 7 pixels wide, expected 8"},
        {"wide row", good + "char 66\n.........\n", ":13: row 1 of glyph 66 is 9 pixels wide"},
        {"short glyph", good + smallGlyph(66, 7) + "\n" + smallGlyph(67),
         ":20: glyph 66 (line 12) has 7 rows, expected 8"},
        {"short glyph at the end", good + smallGlyph(66, 5),
         ":17: glyph 66 (line 12) has 5 rows, expected 8"},
        {"long glyph", good + smallGlyph(66, 9), ":21: glyph 66 has more than 8 rows"},
        {"duplicate code", good + smallGlyph(65),
         ":12: glyph 65 is defined twice (first at line 3)"},
        {"code out of range", good + smallGlyph(256), ":12: glyph code 256 is out of range"},
        {"negative code", good + smallGlyph(-1), ":12: glyph code \"-1\" is not a number"},
        {"missing code", good + "char\n", ":12: glyph code \"\" is not a number"},
        {"foreign pixel", good + smallGlyph(66, 8, "..#x#..."),
         ":13: row 1 of glyph 66 holds a character other than '.' and '#'"},
        {"stray text", good + "glyph 66\n", ":12: expected a glyph header"},
        {"row outside a glyph", "........\n", ":1: pixel row outside a glyph"},
    };
    const std::string tall = write("tall.txt", "");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.fault);
        const std::string small = write("small.txt", item.text);
        EXPECT_NE(run(small, tall), 0);
        EXPECT_NE(errors.find(small + item.expected), std::string::npos) << errors;
    }
}

TEST_F(FontGenerator, ChecksTheTallSourceForSixteenRows) {
    const std::string small = write("small.txt", smallGlyph(65));
    std::string tallText = smallGlyph(65, 16);
    EXPECT_EQ(run(small, write("tall.txt", tallText)), 0) << errors;
    const std::string tall = write("tall.txt", smallGlyph(65, 8));
    EXPECT_NE(run(small, tall), 0);
    EXPECT_NE(errors.find(tall + ":9: glyph 65 (line 1) has 8 rows, expected 16"),
              std::string::npos)
        << errors;
}

TEST_F(FontGenerator, ReportsAMissingSource) {
    const std::string missing = path("no_such_font.txt");
    EXPECT_NE(run(missing, missing), 0);
    EXPECT_NE(errors.find(missing + ": cannot open the font source"), std::string::npos) << errors;
}

}  // namespace
}  // namespace dovrin
