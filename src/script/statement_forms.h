// How the stepper runs a statement: the commonest lines of counting loops are run here, with
// their shape settled once when the script was read, so that they decode nothing while they
// run; every other line goes to its keyword's handler. Each form has exactly the effect of
// that handler, on which it falls back whenever a variable of the line is not yet known to be
// declared.
#pragma once

#include <cstdint>

#include "script/script_engine.h"
#include "script/statement.h"
#include "script/tokenizer.h"

namespace dovrin {

class StatementForms {
public:
    // The form that fits the statement, whose handler and jump target are filled in.
    static StatementForm formOf(const Statement& statement);

    // Runs the statement of the current script, whose slot is `slot`, and moves the program
    // counter on after Advance and Poll; the observer is not told.
    [[gnu::always_inline]] static Outcome run(ScriptEngine& engine, ScriptSlot& slot,
                                              const Statement& statement) {
        const Outcome outcome = outcomeOf(engine, slot, statement);
        // Line indices stay far below the 16-bit bound.
        if (outcome < Outcome::Stay) {
            slot.programCounter = static_cast<int16_t>(slot.programCounter + 1);
        }
        return outcome;
    }

private:
    enum class Sign : uint8_t { Plus, Minus };
    enum class Comparison : uint8_t { Equal, Greater, Less };

    // Inlined into the loops that run statements, so that the common forms cost no call.
    [[gnu::always_inline]] static Outcome outcomeOf(ScriptEngine& engine, ScriptSlot& slot,
                                                    const Statement& statement) {
        switch (statement.form) {
            case StatementForm::Keyword:
                break;
            case StatementForm::Nothing:
                return Outcome::Advance;  // comments, accepted words and non-keywords
            case StatementForm::Goto:
                if (statement.jumpTarget == Statement::kNoTarget) {
                    break;  // the handler reports the missing label
                }
                slot.programCounter = statement.jumpTarget;
                return Outcome::Stay;  // the label line runs in the next pass
            case StatementForm::StepUp:
                return step<Sign::Plus>(engine, slot, statement);
            case StatementForm::StepDown:
                return step<Sign::Minus>(engine, slot, statement);
            case StatementForm::Sum:
                return sum<Sign::Plus>(engine, slot, statement);
            case StatementForm::Difference:
                return sum<Sign::Minus>(engine, slot, statement);
            case StatementForm::EqualsNumber:
                return compare<Comparison::Equal, false>(engine, slot, statement);
            case StatementForm::GreaterThanNumber:
                return compare<Comparison::Greater, false>(engine, slot, statement);
            case StatementForm::LessThanNumber:
                return compare<Comparison::Less, false>(engine, slot, statement);
            case StatementForm::EqualsVariable:
                return compare<Comparison::Equal, true>(engine, slot, statement);
            case StatementForm::GreaterThanVariable:
                return compare<Comparison::Greater, true>(engine, slot, statement);
            case StatementForm::LessThanVariable:
                return compare<Comparison::Less, true>(engine, slot, statement);
        }
        return statement.run(engine.context_, statement);
    }

    static int16_t saturated(int32_t value) {
        return value < -32768 ? int16_t{-32768}
                              : (value > 32767 ? int16_t{32767} : static_cast<int16_t>(value));
    }

    // The index of the integer variable that token n names, once a lookup found it; 0 while
    // none did.
    static int knownVariable(const Statement& statement, int n) {
        const int index = statement.operand(n)->intVariable.index;
        return index > 0 ? index : 0;
    }

    // "let x% inc n" and "let x% dec n" with a whole n: 16-bit saturating integer steps, which
    // is what rounding the sum of the two numbers gives.
    template <Sign sign>
    static Outcome step(ScriptEngine& engine, ScriptSlot& slot, const Statement& statement) {
        const int k = knownVariable(statement, 2);
        if (k == 0) [[unlikely]] {
            return statement.run(engine.context_, statement);
        }
        int16_t& x = slot.intVarValues[static_cast<std::size_t>(k)];
        const int32_t n = statement.operand(4)->whole;
        x = saturated(sign == Sign::Plus ? x + n : x - n);
        return Outcome::Advance;
    }

    // "let x% = a + b" and "let x% = a - b": a and b variables or numbers.
    template <Sign sign>
    static Outcome sum(ScriptEngine& engine, ScriptSlot& slot, const Statement& statement) {
        const int k = knownVariable(statement, 2);
        if (k == 0) [[unlikely]] {
            return statement.run(engine.context_, statement);
        }
        int16_t& x = slot.intVarValues[static_cast<std::size_t>(k)];
        // The first operand is stored before the second is read, so a target named as the
        // second operand already holds the first.
        x = numericArgument(engine.context_, statement, 4);
        if (const int b = intVariableOf(engine.context_, statement, 6); b != 0) {
            // Two variables: 16-bit arithmetic that wraps around.
            const auto left = static_cast<uint16_t>(x);
            const auto right =
                static_cast<uint16_t>(slot.intVarValues[static_cast<std::size_t>(b)]);
            x = static_cast<int16_t>(
                static_cast<uint16_t>(sign == Sign::Plus ? left + right : left - right));
            return Outcome::Advance;
        }
        const Operand& right = *statement.operand(6);
        if (right.isWhole) {
            x = saturated(sign == Sign::Plus ? x + right.whole : x - right.whole);
        } else {
            x = roundToInt16(sign == Sign::Plus ? x + right.value : x - right.value);
        }
        return Outcome::Advance;
    }

    // "if a% = b" with a number b, or "if a% = b%" when rightVariable: the lines up to the
    // "end_if" are left out when the comparison fails.
    template <Comparison comparison, bool rightVariable>
    static Outcome compare(ScriptEngine& engine, ScriptSlot& slot, const Statement& statement) {
        const int a = knownVariable(statement, 2);
        const int b = rightVariable ? knownVariable(statement, 4) : 0;
        if (a == 0 || (rightVariable && b == 0)) [[unlikely]] {
            return statement.run(engine.context_, statement);
        }
        const int16_t left = slot.intVarValues[static_cast<std::size_t>(a)];
        // A number is compared as it is, not rounded: a = 2.5 never holds.
        const auto right = [&] {
            if constexpr (rightVariable) {
                return slot.intVarValues[static_cast<std::size_t>(b)];
            } else {
                return statement.operand(4)->value;
            }
        }();
        using Value = decltype(right);
        const auto l = static_cast<Value>(left);
        bool holds = false;
        if constexpr (comparison == Comparison::Equal) {
            holds = l == right;
        } else if constexpr (comparison == Comparison::Greater) {
            holds = l > right;
        } else {
            holds = l < right;
        }
        // A block without its "end_if" runs as if the comparison held.
        if (!holds && statement.jumpTarget != Statement::kNoTarget) {
            slot.programCounter = statement.jumpTarget;
        }
        return Outcome::Advance;
    }
};

}  // namespace dovrin
