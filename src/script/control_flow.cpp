// The statements that order a script's lines: "if" with its block up to the matching
// "end_if", "goto" to a label line, and "end".
#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

namespace {

enum class Comparison { Equal, Greater, Less, None };

Comparison comparisonOf(Word sign) {
    switch (sign) {
        case Word::Equals:
            return Comparison::Equal;
        case Word::Greater:
            return Comparison::Greater;
        case Word::Less:
            return Comparison::Less;
        default:
            return Comparison::None;
    }
}

template <typename T>
bool holds(Comparison comparison, T a, T b) {
    switch (comparison) {
        case Comparison::Equal:
            return a == b;
        case Comparison::Greater:
            return a > b;
        case Comparison::Less:
            return a < b;
        case Comparison::None:
            break;
    }
    return true;
}

// The string comparison of "if".
[[gnu::noinline]] bool stringComparisonHolds(StatementContext& context, const Statement& statement);

}  // namespace

Outcome runIf(StatementContext& context, const Statement& statement) {
    const std::string_view left = statement.token(2);
    const Comparison comparison = comparisonOf(statement.word(3));
    bool holdsNow = true;
    if (left.ends_with('%')) {
        if (comparison == Comparison::None) {
            return Outcome::Advance;  // no comparison: the block runs
        }
        const ScriptSlot& slot = context.currentSlot();
        const int16_t a =
            slot.intVarValues[static_cast<std::size_t>(intVariableOf(context, statement, 2))];
        if (statement.token(4).ends_with('%')) {
            const int16_t b =
                slot.intVarValues[static_cast<std::size_t>(intVariableOf(context, statement, 4))];
            holdsNow = holds(comparison, a, b);
        } else {
            // Compared as numbers, not rounded: a = 2.5 never holds.
            holdsNow = holds(comparison, static_cast<double>(a), tokenValue(statement, 4));
        }
    } else if (left.ends_with('$')) {
        if (comparison != Comparison::Equal) {
            return Outcome::Advance;
        }
        holdsNow = stringComparisonHolds(context, statement);
    }
    // A block without its "end_if" runs as if the comparison held; otherwise the line after
    // the "end_if" runs next.
    if (!holdsNow && statement.jumpTarget != Statement::kNoTarget) {
        context.currentSlot().programCounter = statement.jumpTarget;
    }
    return Outcome::Advance;
}

namespace {

bool stringComparisonHolds(StatementContext& context, const Statement& statement) {
    const ScriptSlot& slot = context.currentSlot();
    const std::string& a =
        slot.strVarValues[static_cast<std::size_t>(stringVariableOf(context, statement, 2))];
    const std::string_view right = statement.token(4);
    if (right.ends_with('$')) {
        return a ==
               slot.strVarValues[static_cast<std::size_t>(stringVariableOf(context, statement, 4))];
    }
    // The token without its first and last character (its quotes); a token of one character
    // compares with the empty text.
    const std::string_view b =
        right.size() >= 2 ? right.substr(1, right.size() - 2) : std::string_view{};
    return a == b;
}

}  // namespace

Outcome runGoto(StatementContext& context, const Statement& statement) {
    if (statement.jumpTarget == Statement::kNoTarget) {
        reportFault(context, statement, "LABEL NOT FOUND", statement.token(2));
        return Outcome::Advance;
    }
    context.currentSlot().programCounter = statement.jumpTarget;
    return Outcome::Stay;  // the label line runs in the next pass
}

Outcome runEnd(StatementContext& context, const Statement&) {
    const int16_t s = context.values.currentScript();
    context.windows.closeFocusedWindow();
    context.engine.freeScriptSlot(s);
    context.values.noteActivity(context.machine.clock);
    context.values.lowerCurrentScript();
    return Outcome::Stay;
}

}  // namespace dovrin::statements
