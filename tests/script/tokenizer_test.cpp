// Tokens, numbers and rounding: how every statement reads its line.
#include "script/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace dovrin {
namespace {

// Tables of input and expected result pin down the three steps from a script line to an integer:
// cutting out a token, reading the number at its start and rounding that to 16 bits. The steps are
// lenient: a missing token, text without a number or a value out of range gives a defined result
// instead of an error. Statements depend on these results, so a changed row means changed script
// behaviour.
struct TokenCase {
    std::string line;
    // Counts from 1; 0 and negative values give an empty token.
    int n;
    std::string token;
};

TEST(ScriptToken, SplitsAtBlanksAndCommasAndRepeatsTheLastToken) {
    // A run of blanks and commas is one separator, so "a,,b" has two tokens, not three. Quotes do
    // not hold text together, which is why the quoted "a, b" is cut in two and its closing quote
    // stays with the b.
    const TokenCase cases[] = {
        {"circle 10 20 30", 1, "circle"},
        {"circle 10 20 30", 4, "30"},
        {"circle 10 20 30", 5, "30"},  // beyond the last token: the last one
        {"circle 10 20 30", 0, ""},
        {"circle 10 20 30", -1, ""},
        {"   circle   10 ,  20,30  ", 3, "20"},
        {"a,,b", 2, "b"},
        {"a, b", 2, "b"},
        {"   ", 1, ""},
        {"", 1, ""},
        {",,,", 2, ""},
        {"\tlet n% = 3", 1, "\tlet"},  // a tab belongs to the token
        {"let s$ = \"a, b\"", 5, "b\""},
        {"' Vyro_file", 2, "Vyro_file"},
        {"Vyro_file", 2, "Vyro_file"},  // token 2 of a one-token line is that token
        {"'Vyro_file", 2, "'Vyro_file"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(scriptToken(c.line, c.n), c.token) << '"' << c.line << "\" token " << c.n;
    }
}

TEST(ScriptToken, SplitTokensAgreesWithScriptToken) {
    const std::string lines[] = {"  if n% > 0 ", "a,b,,c  d", "", "x"};
    for (const std::string& line : lines) {
        // The views do not own their characters, so the line must outlive them. A new vector for
        // each line keeps the token count to that line alone.
        std::vector<std::string_view> tokens;
        splitTokens(line, tokens);
        for (int n = 1; n <= static_cast<int>(tokens.size()); ++n) {
            EXPECT_EQ(tokens[static_cast<std::size_t>(n) - 1], scriptToken(line, n));
        }
        // The loop above checks nothing for a line without tokens, so that case is compared here.
        if (tokens.empty()) {
            EXPECT_EQ(scriptToken(line, 1), "");
        }
    }
}

struct NumberCase {
    std::string text;
    double value;
};

// Reading stops at the first character that does not fit, and what came before it counts; with no
// digits the value is 0. Octal &177777 is 65535, which fits in 16 bits and so becomes 65535 -
// 65536 = -1, while &H10000 needs a 17th bit and stays positive.
TEST(NumericValue, ReadsTheNumberAtTheStartOfTheText) {
    const NumberCase cases[] = {
        {"12abc", 12},
        {"x%", 0},
        {"", 0},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1D2", 100},
        {"2.5d-1", 0.25},
        {"-2.5", -2.5},
        {"+3", 3},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.5.3", 1.5},
        {"1e", 1},  // an exponent letter
                    // without digits is
                    // not read
        {"1e+", 1},
        {"1e-2x", 0.01},
        {"-", 0},
        {".", 0},
        {"+-3", 0},
        {" 5", 0},   // read from the first character: a blank is no number
        {"\t5", 0},  // nor is a tab
        {"&H10", 16},
        {"&hff", 255},
        {"&H7FFF", 32767},
        {"&HFFFF", -1},  // 16-bit words
                         // are two's
                         // complement
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&H1g", 1},
        {"&H", 0},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&177777", -1},
        {"&8", 0},
        {"&", 0},
        {"-&H10", 0},
    };
    for (const NumberCase& c : cases) {
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumericValue, HugeExponentsDoNotFail) {
    // The comparison is exact, since EXPECT_DOUBLE_EQ would also take the largest finite double
    // for infinity.
    EXPECT_EQ(numericValue("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(numericValue("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(numericValue("1e-999"), 0);
    EXPECT_EQ(roundToInt16(numericValue("1e999")), 32767);
}

TEST(RoundToInt16, RoundsHalvesToEvenAndSaturates) {
    // Converting an out-of-range double to int16_t is undefined in C++, so the limits must apply
    // before the conversion. 32767.5 would round to 32768 and is held at 32767. NaN fails every
    // ordered comparison, so limits alone would not catch it; it gives 0.
    const struct {
        double value;
        int16_t rounded;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {0.5, 0},
        {-0.5, 0},
        {1.4999, 1},
        {9.5, 10},
        {32767.4, 32767},
        {32767.5, 32767},
        {40000, 32767},
        {-32768.5, -32768},
        {-40000, -32768},
        {std::numeric_limits<double>::infinity(), 32767},
        {-std::numeric_limits<double>::infinity(), -32768},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToInt16(c.value), c.rounded) << c.value;
    }
}

}  // namespace
}  // namespace dovrin
