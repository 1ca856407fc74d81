// The statements "dim" and "let": declaring the integer and string variables of a script
// and assigning to them.
#include <cmath>
#include <cstdint>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"

namespace dovrin::statements {

namespace {

constexpr int16_t kMostVariables = ScriptSlot::kVariables - 1;  // entries 1-15

// The parts of "let": the integer forms, rnd and len, and the string forms (chr$, a variable,
// or the quoted text of the line). The parts that loops rarely meet are kept out of line.
void assignInteger(StatementContext& context, const Statement& statement, int16_t& x);
[[gnu::noinline]] int16_t functionValue(StatementContext& context, const Statement& statement,
                                        Word function, int16_t x);
[[gnu::noinline]] Outcome assignString(StatementContext& context, const Statement& statement);
std::string stringValue(StatementContext& context, const Statement& statement);
[[gnu::noinline]] Outcome reportUndeclaredTarget(StatementContext& context,
                                                 const Statement& statement);

}  // namespace

Outcome runDim(StatementContext& context, const Statement& statement) {
    ScriptSlot& slot = context.currentSlot();
    const std::string_view name = statement.token(2);
    // The kind is read from the end of the whole line, not from the name.
    const std::string_view text = statement.text();
    if (text.ends_with('%')) {
        if (const int k = intVariableOf(context, statement, 2); k != 0) {
            slot.intVarValues[static_cast<std::size_t>(k)] = 0;
        } else if (slot.intVarCount < kMostVariables) {
            // A sixteenth declaration does nothing: the table holds 15 variables.
            ++slot.intVarCount;
            slot.intVarNames[static_cast<std::size_t>(slot.intVarCount)] = std::string(name);
            slot.intVarValues[static_cast<std::size_t>(slot.intVarCount)] = 0;
        }
    } else if (text.ends_with('$')) {
        if (stringVariableOf(context, statement, 2) == 0 && slot.strVarCount < kMostVariables) {
            ++slot.strVarCount;
            slot.strVarNames[static_cast<std::size_t>(slot.strVarCount)] = std::string(name);
            slot.strVarValues[static_cast<std::size_t>(slot.strVarCount)].clear();
        }
    }
    return Outcome::Advance;
}

namespace {

void assignInteger(StatementContext& context, const Statement& statement, int16_t& x) {
    const Word form = statement.word(3);
    if (form == Word::Equals) {
        const Word first = statement.word(4);
        if (first == Word::Rnd || first == Word::Len) {
            x = functionValue(context, statement, first, x);
            return;
        }
        const Word sign = statement.word(5);
        // The first operand is stored before the second is read, so a target named as the
        // second operand already holds the first.
        x = numericArgument(context, statement, 4);
        if (sign == Word::Plus || sign == Word::Minus) {
            if (const int k = intVariableOf(context, statement, 6); k != 0) {
                // Two variables: 16-bit arithmetic that wraps around.
                const auto a = static_cast<uint16_t>(x);
                const auto b = static_cast<uint16_t>(
                    context.currentSlot().intVarValues[static_cast<std::size_t>(k)]);
                x = static_cast<int16_t>(static_cast<uint16_t>(sign == Word::Plus ? a + b : a - b));
            } else {
                const double operand = tokenValue(statement, 6);
                x = roundToInt16(sign == Word::Plus ? x + operand : x - operand);
            }
        }
    } else if (form == Word::Inc) {
        x = roundToInt16(x + tokenValue(statement, 4));
    } else if (form == Word::Dec) {
        x = roundToInt16(x - tokenValue(statement, 4));
    }
}

}  // namespace

Outcome runLet(StatementContext& context, const Statement& statement) {
    const std::string_view target = statement.token(2);
    if (!target.ends_with('%')) {
        return target.ends_with('$') ? assignString(context, statement) : Outcome::Advance;
    }
    const int k = intVariableOf(context, statement, 2);
    if (k == 0) {
        return reportUndeclaredTarget(context, statement);
    }
    assignInteger(context, statement,
                  context.currentSlot().intVarValues[static_cast<std::size_t>(k)]);
    return Outcome::Advance;
}

namespace {

Outcome reportUndeclaredTarget(StatementContext& context, const Statement& statement) {
    // The statement runs again in the next pass and says so again.
    reportFault(context, statement, "variable not dimmed", statement.token(2));
    return Outcome::Stay;
}

int16_t functionValue(StatementContext& context, const Statement& statement, Word function,
                      int16_t x) {
    if (function == Word::Rnd) {
        return roundToInt16(context.machine.clock.randomUnit() * tokenValue(statement, 5));
    }
    if (!statement.token(5).ends_with('$')) {
        return x;  // "len" of something that is no string variable changes nothing
    }
    const std::size_t length =
        context.currentSlot()
            .strVarValues[static_cast<std::size_t>(stringVariableOf(context, statement, 5))]
            .size();
    return length > 32767 ? int16_t{32767} : static_cast<int16_t>(length);
}

Outcome assignString(StatementContext& context, const Statement& statement) {
    // An undeclared target is string entry 0, which all undeclared names share.
    const int k = stringVariableOf(context, statement, 2);
    if (statement.word(3) == Word::Equals) {
        context.currentSlot().strVarValues[static_cast<std::size_t>(k)] =
            stringValue(context, statement);
    }
    return Outcome::Advance;
}

std::string stringValue(StatementContext& context, const Statement& statement) {
    const ScriptSlot& slot = context.currentSlot();
    const std::string_view first = statement.token(4);
    if (statement.word(4) == Word::Chr) {
        // The code is the rounded number modulo 256, so -1 gives character 255 and 321 gives
        // 65; a number too large to have a remainder (an infinity) gives character 0.
        const double rounded = std::nearbyint(tokenValue(statement, 5));
        double code = std::isfinite(rounded) ? std::fmod(rounded, 256.0) : 0.0;
        if (code < 0) {
            code += 256.0;
        }
        return std::string(1, static_cast<char>(static_cast<uint8_t>(code)));
    }
    if (first.ends_with('$')) {
        return slot.strVarValues[static_cast<std::size_t>(stringVariableOf(context, statement, 4))];
    }
    const std::string_view text = statement.text();
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos) {
        return {};
    }
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

}  // namespace dovrin::statements
