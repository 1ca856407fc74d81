// Reading one line into its instruction: its tokens, their numbers, words and symbols, and
// the decoding of what the statement does with them.
#include "script/statement.h"

#include <cmath>

#include "script/script_engine.h"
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

void Statement::intern(std::vector<std::string_view>& symbols,
                       std::unordered_map<std::string_view, Symbol>& index) {
    for (Operand& operand : operands_) {
        const auto [found, added] =
            index.try_emplace(operand.text, static_cast<Symbol>(symbols.size()));
        if (added) {
            symbols.push_back(operand.text);
        }
        operand.symbol = found->second;
    }
}

namespace {

bool endsWith(const Operand* operand, char c) {
    return operand != nullptr && operand->text.ends_with(c);
}

Symbol symbolOf(const Operand* operand) {
    return operand == nullptr ? kNoSymbol : operand->symbol;
}

}  // namespace

void Statement::decode(Handler handler, StepEffect keywordEffect) {
    run = handler;
    effect = keywordEffect;
    scriptOnly = !text_.empty() &&
                 (effect == StepEffect::ControlOnly || effect == StepEffect::VariablesOnly);
    op = handler != nullptr ? Op::Call : Op::Nothing;
    const std::string_view keyword = token(1);
    if (keyword.empty() || handler == nullptr) {
        return;
    }
    // Token n, with the last token standing in for those past the end of the line.
    const auto at = [this](int n) { return operand(n); };
    const auto takeRight = [&](int n) {
        const Operand* b = at(n);
        right = symbolOf(b);
        rightValue = b->value;
        rightWhole = b->isWhole;
        rightWholeValue = b->whole;
    };
    if (keyword == "goto") {
        op = Op::Goto;
    } else if (keyword == "dim") {
        // The kind is read from the end of the whole line, not from the name.
        target = symbolOf(at(2));
        op = text_.ends_with('%') ? Op::DimInteger
                                  : (text_.ends_with('$') ? Op::DimString : Op::Nothing);
    } else if (keyword == "let") {
        target = symbolOf(at(2));
        const Word form = word(3);
        if (endsWith(at(2), '%')) {
            // An undeclared target is reported whatever the rest of the line says.
            op = Op::LetKeep;
            if (form == Word::Equals) {
                const Word first = word(4);
                if (first == Word::Rnd) {
                    op = Op::LetRandom;
                    takeRight(5);
                } else if (first == Word::Len) {
                    // "len" of something that is no string variable changes nothing.
                    if (endsWith(at(5), '$')) {
                        op = Op::LetLength;
                        right = symbolOf(at(5));
                    }
                } else {
                    // The first operand is stored before the second is read, so a target
                    // named as the second operand already holds the first.
                    left = symbolOf(at(4));
                    leftNumber = at(4)->rounded;
                    const Word sign = word(5);
                    if (sign == Word::Plus || sign == Word::Minus) {
                        op = sign == Word::Plus ? Op::LetSum : Op::LetDifference;
                        takeRight(6);
                    } else {
                        op = Op::LetCopy;
                    }
                }
            } else if (form == Word::Inc || form == Word::Dec) {
                op = form == Word::Inc ? Op::LetStepUp : Op::LetStepDown;
                takeRight(4);
            }
        } else if (endsWith(at(2), '$') && form == Word::Equals) {
            // An undeclared target is string entry 0, which all undeclared names share.
            if (word(4) == Word::Chr) {
                // The code is the rounded number modulo 256, so -1 gives character 255 and
                // 321 gives 65; a number too large to have a remainder (an infinity) gives
                // character 0.
                const double rounded = std::nearbyint(at(5)->value);
                double code = std::isfinite(rounded) ? std::fmod(rounded, 256.0) : 0.0;
                if (code < 0) {
                    code += 256.0;
                }
                op = Op::LetCharacter;
                character = static_cast<uint8_t>(code);
            } else if (endsWith(at(4), '$')) {
                op = Op::LetCopyString;
                right = symbolOf(at(4));
            } else {
                // The text between the line's first two quotes; none without both.
                op = Op::LetText;
                const std::size_t open = text_.find('"');
                const std::size_t close =
                    open == std::string_view::npos ? open : text_.find('"', open + 1);
                rightText = close == std::string_view::npos
                                ? std::string_view{}
                                : text_.substr(open + 1, close - open - 1);
            }
        } else {
            op = Op::Nothing;
        }
    } else if (keyword == "if") {
        const Word sign = word(3);
        const bool comparison = sign == Word::Equals || sign == Word::Greater || sign == Word::Less;
        compare = sign == Word::Greater ? Compare::Greater
                                        : (sign == Word::Less ? Compare::Less : Compare::Equal);
        left = symbolOf(at(2));
        // No comparison, or a left side of neither kind: the block runs.
        op = Op::Nothing;
        if (endsWith(at(2), '%') && comparison) {
            if (endsWith(at(4), '%')) {
                op = static_cast<Op>(static_cast<int>(Op::IfIntegerEqual) +
                                     static_cast<int>(compare));
                right = symbolOf(at(4));
            } else {
                // Compared as numbers, not rounded: a = 2.5 never holds.
                op = static_cast<Op>(static_cast<int>(Op::IfNumberEqual) +
                                     static_cast<int>(compare));
                takeRight(4);
            }
        } else if (endsWith(at(2), '$') && sign == Word::Equals) {
            if (endsWith(at(4), '$')) {
                op = Op::IfString;
                right = symbolOf(at(4));
            } else {
                // The token without its first and last character (its quotes); a token of
                // one character compares with the empty text.
                const std::string_view b = token(4);
                op = Op::IfText;
                rightText = b.size() >= 2 ? b.substr(1, b.size() - 2) : std::string_view{};
            }
        }
    }
}

}  // namespace dovrin
