// The tokenizer: tokens are pieces of the line without separators, scriptToken agrees with
// splitTokens, and numbers round into 16 bits.
#include <vector>

#include "fuzz_support.h"
#include "script/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    const std::string_view line = fuzz::asText(data, size);
    std::vector<std::string_view> tokens;
    // The tokens are views into line, which is what lets the pointer check below work.
    splitTokens(line, tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        fuzz::check(!token.empty(), "an empty token");
        // A token that ends the line ends exactly at data() + size, hence "<=" for the end.
        fuzz::check(
            token.data() >= line.data() && token.data() + token.size() <= line.data() + size,
            "a token outside its line");
        fuzz::check(token.find_first_of(" ,") == std::string_view::npos,
                    "a token holds a separator");
        // scriptToken counts from 1: for "a, b", i = 1 asks for token 2 and must give "b".
        fuzz::check(scriptToken(line, static_cast<int>(i) + 1) == token,
                    "scriptToken and splitTokens disagree");
        // The value has no expected result; the calls are made so that number reading and rounding
        // meet tokens of any form.
        const double value = numericValue(token);
        const int16_t rounded = roundToInt16(value);
        (void)rounded;
    }
    // With two tokens this asks for token 5 and must get the second; a line without tokens must
    // give an empty one.
    const std::string_view beyond = scriptToken(line, static_cast<int>(tokens.size()) + 3);
    fuzz::check(tokens.empty() ? beyond.empty() : beyond == tokens.back(),
                "a token past the end is not the last one");
    fuzz::check(scriptToken(line, 0).empty(), "token 0 is not empty");
    return 0;
}
