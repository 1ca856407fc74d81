// The statements that order a script's lines: "if" with its block up to the matching
// "end_if", "goto" to a label line, and "end".
#include <algorithm>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin {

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

}  // namespace

Outcome ScriptEngine::runIf(const Statement& statement) {
    // An integer variable whose index is known, compared with a number or with another such
    // variable, is the condition of most loops; while its block runs it needs no call here.
    // The results are those of ifGeneral.
    const TokenCache* leftCache = statement.tokenCache(2);
    if (leftCache == nullptr || leftCache->intIndex <= 0 || !statement.token(2).ends_with('%')) {
        return ifGeneral(statement);
    }
    const Comparison comparison = comparisonOf(statement.quickCache(3).word);
    if (comparison == Comparison::None) {
        return Outcome::Advance;  // no comparison: the block runs
    }
    ScriptSlot& slot = currentSlot();
    const int16_t a = slot.intVarValues[static_cast<std::size_t>(leftCache->intIndex)];
    const TokenCache& rightCache = statement.quickCache(4);
    bool holdsNow = true;
    if (!statement.token(4).ends_with('%')) {
        holdsNow = holds(comparison, static_cast<double>(a), rightCache.value);
    } else if (rightCache.intIndex > 0) {
        const int16_t b = slot.intVarValues[static_cast<std::size_t>(rightCache.intIndex)];
        holdsNow = holds(comparison, a, b);
    } else {
        return ifGeneral(statement);  // the right variable is looked up there
    }
    return holdsNow ? Outcome::Advance : skipBlock(slot);
}

Outcome ScriptEngine::ifGeneral(const Statement& statement) {
    ScriptSlot& slot = currentSlot();
    const std::string_view left = statement.token(2);
    const std::string_view right = statement.token(4);
    const Comparison comparison = comparisonOf(statement.word(3));
    bool holdsNow = true;
    if (left.ends_with('%')) {
        if (comparison == Comparison::None) {
            return Outcome::Advance;  // no comparison: the block runs
        }
        const int16_t a = slot.intVarValues[static_cast<std::size_t>(intVariableOf(statement, 2))];
        if (right.ends_with('%')) {
            const int16_t b =
                slot.intVarValues[static_cast<std::size_t>(intVariableOf(statement, 4))];
            holdsNow = holds(comparison, a, b);
        } else {
            // Compared as numbers, not rounded: a = 2.5 never holds.
            holdsNow = holds(comparison, static_cast<double>(a), tokenValue(statement, 4));
        }
    } else if (left.ends_with('$')) {
        if (comparison != Comparison::Equal) {
            return Outcome::Advance;
        }
        holdsNow = stringComparisonHolds(statement);
    }
    return holdsNow ? Outcome::Advance : skipBlock(slot);
}

Outcome ScriptEngine::skipBlock(ScriptSlot& slot) {
    const int16_t match = findEndIf(slot, slot.programCounter);
    if (match != LineCache::kTargetNone) {
        slot.programCounter = match;  // the line after the "end_if" runs next
    }
    return Outcome::Advance;
}

bool ScriptEngine::stringComparisonHolds(const Statement& statement) {
    const ScriptSlot& slot = currentSlot();
    const std::string& a =
        slot.strVarValues[static_cast<std::size_t>(stringVariableOf(statement, 2))];
    const std::string_view right = statement.token(4);
    if (right.ends_with('$')) {
        return a == slot.strVarValues[static_cast<std::size_t>(stringVariableOf(statement, 4))];
    }
    // The token without its first and last character (its quotes); a token of one character
    // compares with the empty text.
    const std::string_view b =
        right.size() >= 2 ? right.substr(1, right.size() - 2) : std::string_view{};
    return a == b;
}

int16_t ScriptEngine::findEndIf(const ScriptSlot& slot, int16_t pc) {
    LineCache* own = nullptr;
    const int16_t s = values_.currentScript;
    if (pc >= 0 && pc < ScriptSlot::kLines) {
        own = &lineCache(s, pc);
        if (own->jumpTarget != LineCache::kTargetUnknown) {
            return own->jumpTarget;
        }
    }
    int16_t match = LineCache::kTargetNone;
    int depth = 0;
    const int last = std::min<int>(slot.lineCount, ScriptSlot::kLines - 1);
    for (int i = pc + 1; i <= last; ++i) {
        const LineCache& line = lineCache(s, i);
        const std::string_view keyword = line.tokens.empty() ? std::string_view{} : line.tokens[0];
        if (keyword == "if") {
            ++depth;
        } else if (keyword == "end_if") {
            if (depth == 0) {
                match = static_cast<int16_t>(i);
                break;
            }
            --depth;
        }
    }
    if (own != nullptr) {
        own->jumpTarget = match;
    }
    return match;
}

Outcome ScriptEngine::runGoto(const Statement& statement) {
    // A jump whose label was found before needs nothing but the line it lands on.
    if (const LineCache* cache = statement.lineCache();
        cache != nullptr && cache->jumpTarget >= 0) {
        currentSlot().programCounter = cache->jumpTarget;
        return Outcome::Stay;  // the label line runs in the next pass
    }
    return gotoSearching(statement);
}

Outcome ScriptEngine::gotoSearching(const Statement& statement) {
    ScriptSlot& slot = currentSlot();
    LineCache* cache = statement.lineCache();
    int16_t target = LineCache::kTargetUnknown;
    if (cache != nullptr) {
        target = cache->jumpTarget;
    }
    if (target == LineCache::kTargetUnknown) {
        target = findLabel(slot, slot.programCounter, statement.token(2));
        if (cache != nullptr) {
            cache->jumpTarget = target;
        }
    }
    if (target == LineCache::kTargetNone) {
        reportFault(statement, "LABEL NOT FOUND", statement.token(2));
        return Outcome::Advance;
    }
    slot.programCounter = target;
    return Outcome::Stay;  // the label line runs in the next pass
}

int16_t ScriptEngine::findLabel(const ScriptSlot& slot, int16_t pc, std::string_view label) const {
    // Lines before the "goto" first, then the lines after it; never line 0 or the goto line.
    const int last = std::min<int>(slot.lineCount, ScriptSlot::kLines - 1);
    for (int i = 1; i <= last; ++i) {
        if (i != pc && slot.lines[static_cast<std::size_t>(i)] == label) {
            return static_cast<int16_t>(i);
        }
    }
    return LineCache::kTargetNone;
}

Outcome ScriptEngine::runEnd(const Statement&) {
    const int16_t s = values_.currentScript;
    windows_.closeFocusedWindow();
    freeScriptSlot(s);
    values_.idleClock = machine_.clock.secondsSinceMidnight();
    values_.currentScript = static_cast<int16_t>(s - 1);
    return Outcome::Stay;
}

}  // namespace dovrin
