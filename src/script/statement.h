// One line of a loaded script in the form the stepper runs: decoded once, when the script is
// loaded, into one instruction that says what the line does with which operands (its numbers
// parsed, its label resolved to a line, every token interned as a symbol of the script, whose
// variable the slot's "dim"s bind). The instruction never changes while the script runs; what
// depends on the run (which symbols name declared variables) is kept by the engine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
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

// A token's place in its script's table of distinct tokens; a statement read outside any
// script has none, and its variables are found by name.
using Symbol = int32_t;
constexpr Symbol kNoSymbol = -1;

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
    Symbol symbol = kNoSymbol;
};

// What a line does, as its decoding settled it: the words that only order lines or do
// nothing, the handler of a drawing, text, sound or window statement (which reads its own
// tokens), and the forms of "goto", "dim", "let" and "if" with their operands.
enum class Op : uint8_t {
    Nothing,        // comments, labels, accepted words, and forms that change nothing
    Call,           // the keyword's handler
    Goto,           // to jumpTarget
    GotoMissing,    // a label that no line holds: reported
    DimInteger,     // declares (or zeroes) the integer variable `target`
    DimString,      // declares the string variable `target`
    LetKeep,        // "let x% ..." that assigns nothing, once x% is declared
    LetCopy,        // x% = a
    LetSum,         // x% = a + b
    LetDifference,  // x% = a - b
    LetStepUp,      // x% inc b
    LetStepDown,    // x% dec b
    LetRandom,      // x% = rnd b
    LetLength,      // x% = len b$
    LetText,        // x$ = "text" (or the empty text)
    LetCharacter,   // x$ = chr$ n
    LetCopyString,  // x$ = b$
    IfNumberEqual,  // if a% = b, b a number
    IfNumberGreater,
    IfNumberLess,
    IfIntegerEqual,  // if a% = b%
    IfIntegerGreater,
    IfIntegerLess,
    IfText,    // if a$ = "text"
    IfString,  // if a$ = b$
};

enum class Compare : uint8_t { Equal, Greater, Less };

// How a run of quiet passes takes a line: it stops before it (it touches more than its
// script), runs it, runs a "goto" and the label it lands on as two passes at once, or runs
// an "if" whose next line is such a "goto" and, when the comparison holds, that line and its
// label as well.
enum class QuietStep : uint8_t { Stops, Runs, GotoLabel, IfThenGotoLabel };

struct StatementContext;
enum class Outcome : uint8_t;     // statement_context.h
enum class StepEffect : uint8_t;  // script_engine.h

// A line's instruction takes 128 bytes, so that finding line n of a program is a shift.
class alignas(64) Statement {
public:
    using Handler = Outcome (*)(StatementContext&, const Statement&);
    static constexpr int16_t kNoTarget = -1;

    Statement() = default;
    // The line's tokens (as splitTokens gives them), their numbers and words; no handler,
    // no symbols.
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

    // Gives every token its symbol in the script's table, adding the tokens not yet there.
    void intern(std::vector<std::string_view>& symbols,
                std::unordered_map<std::string_view, Symbol>& index);
    // Settles the instruction from the tokens, the keyword's handler and effect: every rule
    // of which token a statement reads and what a missing one reads as is applied here.
    void decode(Handler handler, StepEffect keywordEffect);

    // What the decoding found, for the checker's judgements: an integer "let" (whose target
    // must be declared), one of a value or two operands joined by + or -, one that steps by
    // inc or dec, an "if" that compares.
    bool letsInteger() const { return op >= Op::LetKeep && op <= Op::LetLength; }
    bool letsOperands() const { return op >= Op::LetCopy && op <= Op::LetDifference; }
    bool letsStep() const { return op == Op::LetStepUp || op == Op::LetStepDown; }
    bool compares() const { return op >= Op::IfNumberEqual && op <= Op::IfString; }
    // The token that the decoded form reads as a plain number, never as a variable's value:
    // the step of inc and dec, the bound of rnd, the code of chr$; 0 for none.
    int plainNumberToken() const {
        switch (op) {
            case Op::LetStepUp:
            case Op::LetStepDown:
                return 4;
            case Op::LetRandom:
            case Op::LetCharacter:
                return 5;
            default:
                return 0;
        }
    }

    // The instruction. For "goto" the label line, for "if" the matching "end_if" line
    // (kNoTarget when there is none). Whether it touches nothing but its script (effect
    // ControlOnly or VariablesOnly, and not empty).
    Handler run = nullptr;
    Op op = Op::Nothing;
    Compare compare = Compare::Equal;
    StepEffect effect{};
    bool scriptOnly = false;
    int16_t jumpTarget = kNoTarget;
    // Where a failing "if" continues: the line after its "end_if", or the next line when it
    // has none. Whether a "goto" lands on a line that only orders lines and does nothing (a
    // label), so that the two passes can be run as one.
    int16_t failLine = 0;
    bool landsOnLabel = false;
    // Whether it may change a variable (a "dim" or "let": StepEffect::VariablesOnly).
    bool changesVariables = false;
    // The operands of the decoded forms: the target (or left side) and the right side, as
    // their tokens read them: b's number and whole number, or its text.
    Symbol target = kNoSymbol;
    Symbol left = kNoSymbol;   // a of "x% = a ...", the left side of "if"
    Symbol right = kNoSymbol;  // b
    int16_t leftNumber = 0;    // a as a number, rounded
    bool rightWhole = false;
    int32_t rightWholeValue = 0;
    double rightValue = 0;
    std::string_view rightText;  // the text of LetText and IfText
    uint8_t character = 0;       // of LetCharacter

private:
    // Tokens after the last one are the last token; the first few are filled in as copies,
    // so that the fixed token numbers that statements ask for need no bounds test.
    static constexpr int kFilledOperands = 9;

    std::string_view text_;
    int tokenCount_ = 0;
    int filledCount_ = 0;  // operands_.size()
    std::vector<Operand> operands_;
};

// A script's decoded lines and its table of symbols (views into the stored lines).
struct Program {
    static constexpr int kLines = 61;  // ScriptSlot::kLines
    std::array<Statement, kLines> statements;
    std::vector<std::string_view> symbols;
    // How a run of quiet passes takes each line, and the line after the last, which stops it
    // (so that no line index a pass can move to needs a bounds test).
    std::array<QuietStep, kLines + 1> quiet{};

    const Statement& operator[](std::size_t i) const { return statements[i]; }
    Statement& operator[](std::size_t i) { return statements[i]; }
};

}  // namespace dovrin
