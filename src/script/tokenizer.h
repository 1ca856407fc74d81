// How a statement's line is read: tokens, numbers and rounding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

// The n-th token (1-based) of the line after every comma became a blank; the last token
// when the line has fewer; "" when it has none or n < 1.
std::string_view scriptToken(std::string_view line, int n);

// All tokens of the line, in order, as views into it (commas and blanks separate them).
void splitTokens(std::string_view line, std::vector<std::string_view>& tokens);

// The number that the beginning of the text spells: sign, digits, one decimal point, an E or
// D exponent; &H hexadecimal, &O or & octal. 0 when the text does not begin with a number.
// Hexadecimal and octal numbers up to &HFFFF (&O177777) are 16-bit words read as two's
// complement, so &HFFFF is -1 and &H8000 is -32768; larger ones keep their plain value
// (and so saturate wherever they become a 16-bit integer).
double numericValue(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour, and saturates at the 16-bit
// bounds; NaN gives 0.
inline int16_t roundToInt16(double value) {
    if (value != value) {
        return 0;
    }
    if (value <= -32768.0) {
        return -32768;
    }
    if (value >= 32767.0) {
        return 32767;
    }
    // Adding and taking away 1.5 * 2^52 leaves no bits for a fraction, so the addition
    // rounds in the default mode: to the nearest integer, halves to even. It is what
    // nearbyint does, without the library call that costs a statement most of its time.
    constexpr double kShift = 6755399441055744.0;
    const double shifted = value + kShift;
    return static_cast<int16_t>(shifted - kShift);
}

}  // namespace dovrin
