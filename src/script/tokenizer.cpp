// Reading a statement's line: tokens split at blanks and commas, numbers read from the
// beginning of a text, and the rounding of numbers to 16-bit integers.
#include "script/tokenizer.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace dovrin {

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == ',';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a run of hexadecimal (base 16) or octal (base 8) digits at the start of the
// text; 0 when there is none. Digits beyond the first few only matter for the saturation,
// so the value is capped well above 0xFFFF instead of overflowing.
double radixValue(std::string_view digits, int base) {
    constexpr uint32_t kCap = 0x1000000;
    uint32_t value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (isDigit(c)) {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        if (digit >= base) {
            break;
        }
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        if (value >= kCap) {
            value = kCap;
        }
    }
    if (value <= 0xFFFF) {
        // A 16-bit word, read as two's complement.
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    return value;
}

// The token that starts at or after `position`, which is moved past it; empty at the end of
// the line.
std::string_view nextToken(std::string_view line, std::size_t& position) {
    while (position < line.size() && isSeparator(line[position])) {
        ++position;
    }
    const std::size_t start = position;
    while (position < line.size() && !isSeparator(line[position])) {
        ++position;
    }
    return line.substr(start, position - start);
}

}  // namespace

void splitTokens(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    std::size_t position = 0;
    for (std::string_view token = nextToken(line, position); !token.empty();
         token = nextToken(line, position)) {
        tokens.push_back(token);
    }
}

std::string_view scriptToken(std::string_view line, int n) {
    if (n < 1) {
        return {};
    }
    std::string_view last;
    std::size_t position = 0;
    for (int count = 1;; ++count) {
        const std::string_view token = nextToken(line, position);
        if (token.empty()) {
            return last;
        }
        last = token;
        if (count == n) {
            return last;
        }
    }
}

double numericValue(std::string_view text) {
    if (!text.empty() && text[0] == '&') {
        if (text.size() >= 2 && (text[1] == 'H' || text[1] == 'h')) {
            return radixValue(text.substr(2), 16);
        }
        if (text.size() >= 2 && (text[1] == 'O' || text[1] == 'o')) {
            return radixValue(text.substr(2), 8);
        }
        return radixValue(text.substr(1), 8);
    }

    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    const std::size_t mantissaStart = position;
    std::size_t digits = 0;
    while (position < text.size() && isDigit(text[position])) {
        ++position;
        ++digits;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && isDigit(text[position])) {
            ++position;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    std::size_t end = position;
    // An exponent counts only when at least one digit follows the letter and its sign.
    bool exponentNegative = false;
    if (position < text.size()) {
        const char letter = text[position];
        if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D') {
            std::size_t exponent = position + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
                exponentNegative = text[exponent] == '-';
                ++exponent;
            }
            if (exponent < text.size() && isDigit(text[exponent])) {
                while (exponent < text.size() && isDigit(text[exponent])) {
                    ++exponent;
                }
                end = exponent;
            }
        }
    }

    std::string number(text.substr(mantissaStart, end - mantissaStart));
    for (char& c : number) {
        if (c == 'd' || c == 'D') {
            c = 'e';
        }
    }
    double value = 0;
#if defined(_LIBCPP_VERSION)
    // libc++ (before its release 17) reads no floating-point numbers with from_chars; strtod
    // reads the same digits, which are plain decimal here.
    errno = 0;
    value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE) {
        value = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
#else
    const auto [pointer, error] = std::from_chars(number.data(), number.data() + number.size(),
                                                  value, std::chars_format::general);
    (void)pointer;
    if (error == std::errc::result_out_of_range) {
        value = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
#endif
    return negative ? -value : value;
}

}  // namespace dovrin
