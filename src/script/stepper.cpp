// The statement stepper: the one keyword table of the language, the reading of a script's
// lines into statements, stepScript, and the argument rules that every statement uses.
#include <algorithm>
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
        {"if", &call<&ScriptEngine::runIf>, StepEffect::ControlOnly},
        {"goto", &call<&ScriptEngine::runGoto>, StepEffect::ControlOnly},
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
        {"input", &call<&ScriptEngine::runInput>, StepEffect::ReadsKeys},
        {"inkey$", &call<&ScriptEngine::runInkey>, StepEffect::ReadsKeys},
        {"sleep", &call<&ScriptEngine::runSleep>},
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

namespace {

// The first line at or after 1 that holds exactly the label, skipping the "goto" line at
// `from`: lines before the "goto" are met first, and line 0 is never searched.
int16_t labelLine(const std::array<std::string, ScriptSlot::kLines>& lines, int last, int from,
                  std::string_view label) {
    for (int i = 1; i <= last; ++i) {
        if (i != from && lines[static_cast<std::size_t>(i)] == label) {
            return static_cast<int16_t>(i);
        }
    }
    return Statement::kNoTarget;
}

// The "end_if" that closes the block of an "if" on line `from`; blocks nest.
int16_t endIfLine(const std::array<Statement, ScriptSlot::kLines>& program, int last, int from) {
    int depth = 0;
    for (int i = from + 1; i <= last; ++i) {
        const std::string_view keyword = program[static_cast<std::size_t>(i)].token(1);
        if (keyword == "if") {
            ++depth;
        } else if (keyword == "end_if") {
            if (depth == 0) {
                return static_cast<int16_t>(i);
            }
            --depth;
        }
    }
    return Statement::kNoTarget;
}

}  // namespace

void ScriptEngine::readScript(const std::array<std::string, ScriptSlot::kLines>& lines,
                              int16_t lineCount,
                              std::array<Statement, ScriptSlot::kLines>& program) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Statement statement(lines[i]);
        const Keyword* keyword = keywordOf(statement.token(1));
        statement.run = keyword != nullptr ? keyword->run : nullptr;
        statement.effect = keyword != nullptr ? keyword->effect : StepEffect::ControlOnly;
        program[i] = std::move(statement);
    }
    // The searches of "goto" and "if" look at lines 1 (0 for "if") up to the line count,
    // which is the empty line after a short script, and never past line 60.
    const int last = std::min<int>(lineCount, ScriptSlot::kLines - 1);
    for (int i = 0; i < ScriptSlot::kLines; ++i) {
        Statement& statement = program[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        if (keyword == "goto") {
            statement.jumpTarget = labelLine(lines, last, i, statement.token(2));
        } else if (keyword == "if") {
            statement.jumpTarget = endIfLine(program, last, i);
        }
    }
}

void ScriptEngine::readLines(int slot) {
    if (slot < 0 || slot > kSlots) {
        return;
    }
    const ScriptSlot& script = slots[static_cast<std::size_t>(slot)];
    readScript(script.lines, script.lineCount, programs_[static_cast<std::size_t>(slot)]);
    // A script loaded again into the slot reports its faults afresh.
    if (lastFault_.slot == slot) {
        lastFault_ = LastFault{};
    }
}

Outcome ScriptEngine::stepScript() {
    const int16_t s = values_.currentScript;
    if (s < 1 || s > kSlots) {
        return Outcome::Rest;
    }
    ScriptSlot& slot = slots[static_cast<std::size_t>(s)];
    const int16_t pc = slot.programCounter;
    if (pc < 0 || pc >= ScriptSlot::kLines) {
        return Outcome::Rest;  // reads as an empty line: the script rests
    }
    const Statement& statement =
        programs_[static_cast<std::size_t>(s)][static_cast<std::size_t>(pc)];
    if (statement.text().empty()) {
        return Outcome::Rest;  // the script rests on this line
    }
    StatementObserver* const observer = observer_;
    if (observer != nullptr) [[unlikely]] {
        observer->statementRuns(s, slot, pc);
    }
    // Comments, accepted words and non-keywords have no handler and advance.
    const Outcome outcome =
        statement.run != nullptr ? statement.run(*this, statement) : Outcome::Advance;
    // Advance and Poll move on, from the value the handler left; line indices stay far below
    // the 16-bit bound.
    if (outcome < Outcome::Stay) {
        slot.programCounter = static_cast<int16_t>(slot.programCounter + 1);
    }
    if (observer != nullptr) [[unlikely]] {
        observer->statementEnded(outcome);
    }
    return outcome;
}

bool ScriptEngine::readsKeyNext() const {
    const int16_t s = values_.currentScript;
    if (s < 1 || s > kSlots) {
        return false;
    }
    const int16_t pc = slots[static_cast<std::size_t>(s)].programCounter;
    if (pc < 0 || pc >= ScriptSlot::kLines) {
        return false;
    }
    return programs_[static_cast<std::size_t>(s)][static_cast<std::size_t>(pc)].effect ==
           StepEffect::ReadsKeys;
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
