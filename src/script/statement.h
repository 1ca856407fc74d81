// One line of a loaded script in the form the stepper runs: read once when the script is
// loaded, with its tokens and their numbers, its keyword's handler, and the line a jump from
// it lands on. What depends on the run (which tokens name declared variables) is answered
// when the statement runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dovrin {

// The words that statements look for among their arguments, so that a token can be compared
// as a small number instead of a text.
enum class Word : int8_t { Other, Equals, Greater, Less, Plus, Minus, Inc, Dec, Rnd, Len, Chr };

inline Word wordOf(std::string_view token) {
    struct Entry {
        std::string_view text;
        Word word;
    };
    static constexpr Entry kWords[] = {
        {"=", Word::Equals}, {">", Word::Greater}, {"<", Word::Less},  {"+", Word::Plus},
        {"-", Word::Minus},  {"inc", Word::Inc},   {"dec", Word::Dec}, {"rnd", Word::Rnd},
        {"len", Word::Len},  {"chr$", Word::Chr},
    };
    for (const Entry& entry : kWords) {
        if (entry.text == token) {
            return entry.word;
        }
    }
    return Word::Other;
}

// Which declared variable of one kind a token names. Variables are only ever added while a
// script is loaded, so a name once found keeps its index until the slot is read again; a name
// not found stays unknown while the slot declares no further variable of that kind.
struct VariableLookup {
    static constexpr int8_t kNotLooked = -1;
    int8_t index = kNotLooked;  // 1-15, 0 for none
    int16_t countAtLookup = 0;  // the kind's declared count when it was looked up
};

// One token of a statement.
struct Operand {
    std::string_view text;
    double value = 0;         // numericValue (text)
    int16_t rounded = 0;      // roundToInt16 (value)
    Word word = Word::Other;  // wordOf (text)
    // The value as an integer, when it is a whole number small enough that sums with a
    // 16-bit value are exact in 32 bits.
    bool isWhole = false;
    int32_t whole = 0;
    mutable VariableLookup intVariable;
    mutable VariableLookup stringVariable;
};

// How the stepper runs a line: through its keyword's handler, or as one of the commonest
// lines, worked out when the script is read (statement_forms.h): a line with no handler, a
// "goto", "let x% inc n" or "dec n" with a whole n, "let x% = a + b" or "- b", and "if x% = b"
// (or > or <) with a number or a variable b.
enum class StatementForm : uint8_t {
    Keyword,
    Nothing,
    Goto,
    StepUp,
    StepDown,
    Sum,
    Difference,
    EqualsNumber,
    GreaterThanNumber,
    LessThanNumber,
    EqualsVariable,
    GreaterThanVariable,
    LessThanVariable,
};

struct StatementContext;
enum class Outcome : uint8_t;     // statement_context.h
enum class StepEffect : uint8_t;  // script_engine.h

class Statement {
public:
    using Handler = Outcome (*)(StatementContext&, const Statement&);
    static constexpr int16_t kNoTarget = -1;

    Statement() = default;
    // The line's tokens (as splitTokens gives them), their numbers and words; no handler.
    Statement(std::string_view text, std::span<const std::string_view> tokens);
    explicit Statement(std::string_view text);

    // The line as stored.
    std::string_view text() const { return text_; }
    int tokenCount() const { return tokenCount_; }

    // Token n (1-based) with the rule of scriptToken: the last token when the line has
    // fewer, nullptr when it has none or n < 1.
    const Operand* operand(int n) const {
        // One unsigned comparison takes the tokens that are there (and the filled-in copies
        // of the last one); n < 1 wraps around to a large number.
        if (static_cast<unsigned>(n - 1) < static_cast<unsigned>(filledCount_)) {
            return &operands_[static_cast<std::size_t>(n - 1)];
        }
        if (n < 1 || filledCount_ == 0) {
            return nullptr;
        }
        return &operands_.back();
    }
    std::string_view token(int n) const {
        const Operand* found = operand(n);
        return found == nullptr ? std::string_view{} : found->text;
    }
    Word word(int n) const {
        const Operand* found = operand(n);
        return found == nullptr ? wordOf({}) : found->word;
    }

    // Filled in by the script engine when it reads a script: the keyword's handler (nullptr
    // for lines that do nothing) and the line's form; what the statement does besides moving
    // on, and whether it is a line that touches nothing but its script (effect ControlOnly or
    // VariablesOnly, and not empty); for "goto" the label line, for "if" the matching
    // "end_if" line (kNoTarget when there is none).
    Handler run = nullptr;
    StatementForm form = StatementForm::Keyword;
    StepEffect effect{};
    bool scriptOnly = false;
    int16_t jumpTarget = kNoTarget;

private:
    // Tokens after the last one are the last token; the first few are filled in as copies,
    // so that the fixed token numbers that statements ask for need no bounds test.
    static constexpr int kFilledOperands = 9;

    std::string_view text_;
    int tokenCount_ = 0;
    int filledCount_ = 0;  // operands_.size()
    std::vector<Operand> operands_;
};

}  // namespace dovrin
