// How a statement's line is read: tokens, numbers and rounding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

// The n-th token (1-based) of the line after every comma became a blank; the last token
// when the line has fewer; "" when it has none or n < 1.
std::string_view scriptToken(std::string_view line, int n);

// The number that the beginning of the text spells: sign, digits, one decimal point, an E or
// D exponent; &H hexadecimal, &O or & octal. 0 when the text does not begin with a number.
double numericValue(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour, and saturates at the 16-bit
// bounds.
int16_t roundToInt16(double value);

}  // namespace dovrin
