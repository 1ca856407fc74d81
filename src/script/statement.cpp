// Reading one line into the statement form: its tokens, their numbers and words.
#include "script/statement.h"

#include <cmath>

#include "script/tokenizer.h"

namespace dovrin {

Statement::Statement(std::string_view text, std::span<const std::string_view> tokens)
    : text_(text), tokenCount_(static_cast<int>(tokens.size())) {
    // A line without tokens keeps filledCount_ at 0, so operand() gives nullptr, and back() below
    // never meets an empty vector.
    if (tokens.empty()) {
        return;
    }
    operands_.reserve(tokens.size() > kFilledOperands ? tokens.size() : kFilledOperands);
    for (const std::string_view token : tokens) {
        Operand operand;
        operand.text = token;
        operand.value = numericValue(token);
        operand.rounded = roundToInt16(operand.value);
        operand.word = wordOf(token);
        constexpr double kLargestWhole = 65536.0;
        // 2.5 fails the first test and 70000 the second; both keep isWhole false and whole 0.
        if (operand.value == std::trunc(operand.value) &&
            std::fabs(operand.value) <= kLargestWhole) {
            operand.isWhole = true;
            operand.whole = static_cast<int32_t>(operand.value);
        }
        operands_.push_back(operand);
    }
    // A three-token line gains six copies of its third token, while tokenCount_ stays 3.
    while (operands_.size() < kFilledOperands) {
        operands_.push_back(operands_.back());
    }
    filledCount_ = static_cast<int>(operands_.size());
}

Statement::Statement(std::string_view text) {
    // This vector may go at the end of the call, since the operands copy its views; the characters
    // behind them must outlive the statement.
    std::vector<std::string_view> tokens;
    splitTokens(text, tokens);
    *this = Statement(text, tokens);
}

}  // namespace dovrin
