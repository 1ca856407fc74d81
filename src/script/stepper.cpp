// The statement stepper: the one keyword table of the language, stepScript, and the argument
// rules that every statement uses to read its tokens.
#include <array>

#include "script/script_engine.h"
#include "script/tokenizer.h"

namespace dovrin {

std::span<const ScriptEngine::Keyword> ScriptEngine::keywords() {
    // Keywords are compared exactly, case included. The words without a handler are accepted
    // and do nothing, like the comment words.
    static constexpr std::array<Keyword, 38> kTable{{
        {"'", nullptr},
        {"rem", nullptr},
        {"dim", &call<&ScriptEngine::runDim>},
        {"let", &call<&ScriptEngine::runLet>},
        {"if", &call<&ScriptEngine::runIf>, StepEffect::MayBeQuiet},
        {"goto", &call<&ScriptEngine::runGoto>, StepEffect::MayBeQuiet},
        {"end", &call<&ScriptEngine::runEnd>},
        {"do", nullptr},
        {"loop", nullptr},
        {"for", nullptr},
        {"next", nullptr},
        {"gosub", nullptr},
        {"return", nullptr},
        {"circle", &call<&ScriptEngine::runCircle>},
        {"pset", &call<&ScriptEngine::runPset>},
        {"line", &call<&ScriptEngine::runLine>},
        {"cls", &call<&ScriptEngine::runCls>},
        {"wait", &call<&ScriptEngine::runWait>},
        {"screen", &call<&ScriptEngine::runScreen>},
        {"paint", nullptr},
        {"print", &call<&ScriptEngine::runPrint>},
        {"input", &call<&ScriptEngine::runInput>, StepEffect::MayBeQuiet},
        {"inkey$", &call<&ScriptEngine::runInkey>, StepEffect::MayBeQuiet},
        {"sleep", &call<&ScriptEngine::runSleep>, StepEffect::MayBeQuiet},
        {"locate", nullptr},
        {"beep", &call<&ScriptEngine::runBeep>},
        {"sound", &call<&ScriptEngine::runSound>},
        {"play", &call<&ScriptEngine::runPlay>},
        {"play.nokia", &call<&ScriptEngine::runPlayNokia>},
        {"playwav", nullptr},
        {"newwin", &call<&ScriptEngine::runNewwin>},
        {"system", &call<&ScriptEngine::runSystem>},
        {"currdrive", nullptr},
        {"currpath", nullptr},
        {"copyfile", nullptr},
        {"driveready", nullptr},
        {"numdrives", nullptr},
        {"dir", nullptr},
    }};
    return kTable;
}

const ScriptEngine::Keyword* ScriptEngine::keywordOf(std::string_view word) {
    for (const Keyword& keyword : keywords()) {
        if (keyword.word == word) {
            return &keyword;
        }
    }
    return nullptr;
}

void ScriptEngine::stepScript() {
    const int16_t s = values_.currentScript;
    if (s < 1 || s > kSlots) {
        return;
    }
    ScriptSlot& slot = slots[static_cast<std::size_t>(s)];
    // Kept as a reference so that the address survives the handler's call.
    int16_t& programCounter = slot.programCounter;
    const int16_t pc = programCounter;
    if (pc < 0 || pc >= ScriptSlot::kLines) {
        return;  // reads as an empty line: the script rests
    }
    const std::string& text = slot.lines[static_cast<std::size_t>(pc)];
    if (text.empty()) {
        return;  // the script rests on this line
    }
    LineCache& cached = lineCaches_[static_cast<std::size_t>(s)][static_cast<std::size_t>(pc)];
    // The cache of a line is checked here and built out of line only when it is stale; a
    // cache that is not built has no data, which no stored line matches.
    LineCache& cache =
        cached.data == text.data() && cached.size == text.size() ? cached : lineCache(s, pc);
    // Comments, accepted words and non-keywords have no handler and advance.
    if (cache.run != nullptr) {
        if (cache.effect == StepEffect::Changes) {
            ++effects_;
        }
        if (cache.run(*this, cache.statement) == Outcome::Stay) {
            return;
        }
    }
    // From the value the handler left; line indices stay far below the 16-bit bound.
    programCounter = static_cast<int16_t>(programCounter + 1);
}

std::string ScriptEngine::stringArgument(const Statement& statement, int n) const {
    const int k = stringVariableOf(statement, n);
    if (k != 0) {
        return slots[static_cast<std::size_t>(values_.currentScript)]
            .strVarValues[static_cast<std::size_t>(k)];
    }
    return std::string(statement.token(n));
}

}  // namespace dovrin
