// The statements "dim" and "let": declaring the integer and string variables of a script
// and assigning to them.
#include <cmath>
#include <cstdint>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/tokenizer.h"

namespace dovrin {

namespace {

constexpr int16_t kMostVariables = ScriptSlot::kVariables - 1;  // entries 1-15

}  // namespace

Outcome ScriptEngine::runDim(const Statement& statement) {
    ScriptSlot& slot = currentSlot();
    const std::string_view name = statement.token(2);
    // The kind is read from the end of the whole line, not from the name.
    const std::string_view text = statement.text();
    if (text.ends_with('%')) {
        if (const int k = intVariableOf(statement, 2); k != 0) {
            slot.intVarValues[static_cast<std::size_t>(k)] = 0;
        } else if (slot.intVarCount < kMostVariables) {
            // A sixteenth declaration does nothing: the table holds 15 variables.
            ++slot.intVarCount;
            slot.intVarNames[static_cast<std::size_t>(slot.intVarCount)] = std::string(name);
            slot.intVarValues[static_cast<std::size_t>(slot.intVarCount)] = 0;
        }
    } else if (text.ends_with('$')) {
        if (stringVariableOf(statement, 2) == 0 && slot.strVarCount < kMostVariables) {
            ++slot.strVarCount;
            slot.strVarNames[static_cast<std::size_t>(slot.strVarCount)] = std::string(name);
            slot.strVarValues[static_cast<std::size_t>(slot.strVarCount)].clear();
        }
    }
    return Outcome::Advance;
}

void ScriptEngine::assignInteger(const Statement& statement, int16_t& x) {
    const Word form = statement.word(3);
    if (form == Word::Equals) {
        const Word first = statement.word(4);
        if (first == Word::Rnd || first == Word::Len) {
            x = functionValue(statement, first, x);
            return;
        }
        const Word sign = statement.word(5);
        // The first operand is stored before the second is read, so a target named as the
        // second operand already holds the first.
        x = numericArgument(statement, 4);
        if (sign == Word::Plus || sign == Word::Minus) {
            if (const int k = intVariableOf(statement, 6); k != 0) {
                // Two variables: 16-bit arithmetic that wraps around.
                const auto a = static_cast<uint16_t>(x);
                const auto b =
                    static_cast<uint16_t>(currentSlot().intVarValues[static_cast<std::size_t>(k)]);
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

Outcome ScriptEngine::runLet(const Statement& statement) {
    const std::string_view target = statement.token(2);
    if (!target.ends_with('%')) {
        return target.ends_with('$') ? assignString(statement) : Outcome::Advance;
    }
    const int k = intVariableOf(statement, 2);
    if (k == 0) {
        return reportUndeclaredTarget(statement);
    }
    assignInteger(statement, currentSlot().intVarValues[static_cast<std::size_t>(k)]);
    return Outcome::Advance;
}

Outcome ScriptEngine::reportUndeclaredTarget(const Statement& statement) {
    // The statement runs again in the next pass and says so again.
    reportFault(statement, "variable not dimmed", statement.token(2));
    return Outcome::Stay;
}

int16_t ScriptEngine::functionValue(const Statement& statement, Word function, int16_t x) {
    if (function == Word::Rnd) {
        return roundToInt16(machine_.clock.randomUnit() * tokenValue(statement, 5));
    }
    if (!statement.token(5).ends_with('$')) {
        return x;  // "len" of something that is no string variable changes nothing
    }
    const std::size_t length =
        currentSlot().strVarValues[static_cast<std::size_t>(stringVariableOf(statement, 5))].size();
    return length > 32767 ? int16_t{32767} : static_cast<int16_t>(length);
}

Outcome ScriptEngine::assignString(const Statement& statement) {
    // An undeclared target is string entry 0, which all undeclared names share.
    const int k = stringVariableOf(statement, 2);
    if (statement.word(3) == Word::Equals) {
        currentSlot().strVarValues[static_cast<std::size_t>(k)] = stringValue(statement);
    }
    return Outcome::Advance;
}

std::string ScriptEngine::stringValue(const Statement& statement) const {
    const ScriptSlot& slot = slots[static_cast<std::size_t>(values_.currentScript())];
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
        return slot.strVarValues[static_cast<std::size_t>(stringVariableOf(statement, 4))];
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

}  // namespace dovrin
