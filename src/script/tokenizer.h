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
// bounds.
int16_t roundToInt16(double value);

}  // namespace dovrin
