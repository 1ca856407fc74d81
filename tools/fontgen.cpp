// Build-time font generator: reads the ASCII-art sources of the 8x8 and the 8x16 font and
// writes a C++ source holding both as constant tables of row bytes (bit 7 is the leftmost
// pixel). Codes the 8x16 source leaves out are derived from the 8x8 glyphs.
//
// Usage: dovrin_fontgen <8x8 source> <8x16 source> <output .cpp>
//
// A source is a list of glyphs. A glyph is a header line "char <code> <free text>" followed by
// its rows, 8 characters each, '.' for a clear pixel and '#' for a set one. Blank lines and
// lines starting with ';' are ignored between glyphs. Any malformed input stops the generator
// with "file:line: message" on standard error and exit status 1, so a bad font never builds.
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/font_tables.h"

namespace {

using dovrin::fonttables::glyphCount;
using dovrin::fonttables::smallHeight;
using dovrin::fonttables::tallHeight;
constexpr int glyphWidth = 8;

struct Font {
    int height = 0;
    std::vector<uint8_t> rows;               // glyphCount * height bytes
    std::array<bool, glyphCount> defined{};  // which codes the source gave
};

struct SourceError {
    std::string message;
};

std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

bool isPixelRow(const std::string& line) {
    return !line.empty() && line.find_first_not_of(".#") == std::string::npos;
}

// Parses one font source; throws SourceError naming the file and line of the first fault.
Font parseFont(const std::string& path, int height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SourceError{path + ": cannot open the font source"};
    }
    Font font;
    font.height = height;
    font.rows.assign(static_cast<std::size_t>(glyphCount * height), 0);
    std::array<int, glyphCount> headerLine{};

    auto fail = [&](int lineNumber, const std::string& message) {
        throw SourceError{path + ":" + std::to_string(lineNumber) + ": " + message};
    };

    std::optional<int> code;  // the glyph being read, if any
    int rowsRead = 0;
    auto finishGlyph = [&](int lineNumber) {
        if (code && rowsRead != height) {
            fail(lineNumber, "glyph " + std::to_string(*code) + " (line " +
                                 std::to_string(headerLine[static_cast<std::size_t>(*code)]) +
                                 ") has " + std::to_string(rowsRead) + " rows, expected " +
                                 std::to_string(height));
        }
        code.reset();
    };

    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = trimRight(line);
        const bool expectingRow = code && rowsRead < height;
        if (expectingRow && isPixelRow(line)) {
            if (line.size() != glyphWidth) {
                fail(lineNumber, "row " + std::to_string(rowsRead + 1) + " of glyph " +
                                     std::to_string(*code) + " is " + std::to_string(line.size()) +
                                     " pixels wide, expected " + std::to_string(glyphWidth));
            }
            uint8_t bits = 0;
            for (int column = 0; column < glyphWidth; ++column) {
                if (line[static_cast<std::size_t>(column)] == '#') {
                    bits = static_cast<uint8_t>(bits | (0x80 >> column));
                }
            }
            font.rows[static_cast<std::size_t>(*code * height + rowsRead)] = bits;
            ++rowsRead;
            continue;
        }
        if (expectingRow) {
            // A blank line, a comment or the next header ends the glyph too early; anything
            // else is a row with a stray character.
            if (!line.empty() && line[0] != ';' && line.rfind("char", 0) != 0) {
                fail(lineNumber, "row " + std::to_string(rowsRead + 1) + " of glyph " +
                                     std::to_string(*code) +
                                     " holds a character other than '.' and '#'");
            }
            finishGlyph(lineNumber);
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (isPixelRow(line)) {
            fail(lineNumber, code ? "glyph " + std::to_string(*code) + " has more than " +
                                        std::to_string(height) + " rows"
                                  : "pixel row outside a glyph");
        }
        std::istringstream words(line);
        std::string keyword;
        std::string number;
        words >> keyword >> number;
        if (keyword != "char") {
            fail(lineNumber, "expected a glyph header \"char <code>\"");
        }
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 3) {
            fail(lineNumber, "glyph code \"" + number + "\" is not a number 0-255");
        }
        const int value = std::stoi(number);
        if (value >= glyphCount) {
            fail(lineNumber, "glyph code " + number + " is out of range 0-255");
        }
        if (font.defined[static_cast<std::size_t>(value)]) {
            fail(lineNumber, "glyph " + number + " is defined twice (first at line " +
                                 std::to_string(headerLine[static_cast<std::size_t>(value)]) + ")");
        }
        font.defined[static_cast<std::size_t>(value)] = true;
        headerLine[static_cast<std::size_t>(value)] = lineNumber;
        code = value;
        rowsRead = 0;
    }
    finishGlyph(lineNumber);
    return font;
}

// Fills the codes the 8x16 source leaves out from the 8x8 glyphs.
// - Shades (176-178) repeat their 8-row pattern, keeping its texture.
// - Box drawing and block elements (179-223) must reach the top and bottom edges of the taller
//   cell, and their lines should stay one pixel thin, so the line rows 2, 3 and 4 are kept once
//   and the rows above and below them are stretched.
// - Everything else keeps its 8x8 look stretched to 12 rows (every odd row doubled) on a 2-row
//   margin, which sets it on the baseline of the taller letters.
void deriveTallGlyphs(const Font& small, Font& tall) {
    constexpr std::array<int, tallHeight> lineRows = {0, 0, 0, 1, 1, 1, 2, 3,
                                                      4, 5, 5, 6, 6, 7, 7, 7};
    for (int code = 0; code < glyphCount; ++code) {
        if (tall.defined[static_cast<std::size_t>(code)]) {
            continue;
        }
        auto smallRow = [&](int row) {
            return small.rows[static_cast<std::size_t>(code * smallHeight + row)];
        };
        auto tallRow = [&](int row) -> uint8_t& {
            return tall.rows[static_cast<std::size_t>(code * tallHeight + row)];
        };
        if (code >= 176 && code <= 178) {
            for (int row = 0; row < tallHeight; ++row) {
                tallRow(row) = smallRow(row % smallHeight);
            }
        } else if (code >= 179 && code <= 223) {
            for (int row = 0; row < tallHeight; ++row) {
                tallRow(row) = smallRow(lineRows[static_cast<std::size_t>(row)]);
            }
        } else {
            int target = 2;
            for (int row = 0; row < smallHeight; ++row) {
                tallRow(target++) = smallRow(row);
                if (row % 2 == 1) {
                    tallRow(target++) = smallRow(row);
                }
            }
        }
    }
}

void writeTable(std::ostream& out, const char* name, const Font& font) {
    out << "constexpr std::array<uint8_t, " << glyphCount * font.height << "> " << name << " = {\n";
    for (int code = 0; code < glyphCount; ++code) {
        out << "    ";
        for (int row = 0; row < font.height; ++row) {
            static const char* digits = "0123456789ABCDEF";
            const uint8_t bits = font.rows[static_cast<std::size_t>(code * font.height + row)];
            out << "0x" << digits[bits >> 4] << digits[bits & 15] << ",";
            out << (row + 1 < font.height ? " " : "");
        }
        out << "  // " << code << "\n";
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: dovrin_fontgen <8x8 source> <8x16 source> <output .cpp>\n";
        return 2;
    }
    try {
        const Font small = parseFont(argv[1], smallHeight);
        Font tall = parseFont(argv[2], tallHeight);
        deriveTallGlyphs(small, tall);

        std::ostringstream out;
        out << "// Generated by dovrin_fontgen from the font sources; do not edit.\n"
            << "#include \"machine/font_tables.h\"\n\n"
            << "namespace dovrin::fonttables {\n\n";
        writeTable(out, "smallRows", small);
        writeTable(out, "tallRows", tall);
        out << "}  // namespace dovrin::fonttables\n";

        std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::cerr << argv[3] << ": cannot write the font tables\n";
            return 1;
        }
    } catch (const SourceError& error) {
        std::cerr << error.message << "\n";
        return 1;
    }
    return 0;
}
