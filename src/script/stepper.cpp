// The statement stepper: the one keyword table of the language, the reading of a script's
// lines into instructions, and the one executor that runs them, a pass at a time or over a
// run of quiet passes.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"

namespace dovrin {

namespace {

// The handler of the words whose lines are decoded into their own instructions ("dim", "let",
// "if", "goto"), which the executor runs itself; it is never called.
Outcome runDecoded(StatementContext&, const Statement&) {
    return Outcome::Advance;
}

}  // namespace

std::span<const ScriptEngine::Keyword> ScriptEngine::keywords() {
    // Keywords are compared exactly, case included. The words without a handler are accepted
    // and do nothing, like the comment words.
    constexpr StepEffect C = StepEffect::Changes;
    constexpr StepEffect K = StepEffect::ControlOnly;
    constexpr StepEffect R = StepEffect::ReadsKeys;
    constexpr StepEffect V = StepEffect::VariablesOnly;
    using G = KeywordGroup;
    static constexpr std::array<Keyword, 39> kTable{{
        {"'", nullptr, C, "[text]", "a comment", "' draws the sun", G::Core},
        {"rem", nullptr, C, "[text]", "a comment", "rem draws the sun", G::Core},
        {"dim", &runDecoded, V, "name",
         "declares an integer or string variable, its kind from the last character of the line",
         "dim n%", G::Core},
        {"let", &runDecoded, V, "x% = a",
         "sets a variable: a number, a sum or difference, rnd, len, a text, a copy or chr$",
         "let n% = n% + 1", G::Core},
        {"if", &runDecoded, K, "a% = b",
         "runs the lines up to its end_if only when the comparison (=, > or <) holds", "if n% < 5",
         G::Core},
        {"end_if", nullptr, K, "", "ends the block of an if", "end_if", G::Core},
        {"goto", &runDecoded, K, "label", "continues at the label line", "goto again", G::Core},
        {"end", &statements::runEnd, C, "", "closes the focused window and ends the script", "end",
         G::Core},
        {"do", nullptr, C, "", "accepted; does nothing (there are no loop statements)", "do",
         G::Accepted},
        {"loop", nullptr, C, "", "accepted; does nothing (there are no loop statements)", "loop",
         G::Accepted},
        {"for", nullptr, C, "", "accepted; does nothing (there are no loop statements)", "for",
         G::Accepted},
        {"next", nullptr, C, "", "accepted; does nothing (there are no loop statements)", "next",
         G::Accepted},
        {"gosub", nullptr, C, "", "accepted; does nothing (there are no subroutines)", "gosub",
         G::Accepted},
        {"return", nullptr, C, "", "accepted; does nothing (there are no subroutines)", "return",
         G::Accepted},
        {"circle", &statements::runCircle, C, "x y r colour fill",
         "draws a circle; fill not 0 floods it in its colour", "circle 160 100 40 14 1",
         G::Drawing},
        {"pset", &statements::runPset, C, "x y colour", "sets one pixel, in kind-2 windows only",
         "pset 5 5 15", G::Drawing},
        {"line", &statements::runLine, C, "x1 y1 x2 y2 colour [mode]",
         "draws a line, or with mode b a box and bf a filled box (either case)",
         "line 10 10 100 60 12 b", G::Drawing},
        {"cls", &statements::runCls, C, "",
         "clears the client area (black, or grey in kind-1 windows)", "cls", G::Drawing},
        {"wait", &statements::runWait, C, "port bit",
         "with &h3da 8, the next drawing waits for the display's vertical retrace", "wait &h3da 8",
         G::Drawing},
        {"screen", &statements::runScreen, C, "mode",
         "with 13, shows the focused window alone, full screen, or returns from that view",
         "screen 13", G::Drawing},
        {"paint", nullptr, C, "", "accepted; does nothing", "paint", G::Drawing},
        {"print", &statements::runPrint, C, "[x y] [text] [colour]",
         "prints a text or a variable, at the text cursor or, in kind-1 and kind-2 windows, at a "
         "place",
         "print \"Hello, world.\"", G::Text},
        {"input", &statements::runInput, R, "prompt v$",
         "shows the prompt and \" ?\", then collects keys until Enter", "input \"Name\" s$",
         G::Text},
        {"inkey$", &statements::runInkey, R, "v$",
         "the key pressed last (empty when none), without waiting", "inkey$ k$", G::Text},
        {"sleep", &statements::runSleep, C, "seconds",
         "waits, fractions included, while the desktop goes on", "sleep 0.5", G::Text},
        {"locate", nullptr, C, "", "accepted; does nothing", "locate", G::Text},
        {"beep", &statements::runBeep, C, "", "a short beep", "beep", G::Sound},
        {"sound", &statements::runSound, C, "hz ticks",
         "a tone of a frequency, for ticks of 1/18.2 second", "sound 440 9", G::Sound},
        {"play", &statements::runPlay, C, "[music]",
         "plays the rest of the line in the music language", "play T120 L8 C D E F G", G::Sound},
        {"play.nokia", &statements::runPlayNokia, C, "[tones]",
         "plays a ring-tone text in the background", "play.nokia 4c2 8#d2 4- 4.g1", G::Sound},
        {"playwav", nullptr, C, "", "accepted; does nothing", "playwav", G::Sound},
        {"newwin", &statements::runNewwin, C, "kind x y title",
         "opens a 320x200 window of kind 0, 1 or 2 owned by the script, which gets the focus",
         "newwin 0 10 10 Hello", G::Windows},
        {"system", &statements::runSystem, C, "",
         "darkens the screen, empties the tmp folder and ends the shell", "system", G::Windows},
        {"currdrive", nullptr, C, "", "accepted; does nothing", "currdrive", G::Windows},
        {"currpath", nullptr, C, "", "accepted; does nothing", "currpath", G::Windows},
        {"copyfile", nullptr, C, "", "accepted; does nothing", "copyfile", G::Windows},
        {"driveready", nullptr, C, "", "accepted; does nothing", "driveready", G::Windows},
        {"numdrives", nullptr, C, "", "accepted; does nothing", "numdrives", G::Windows},
        {"dir", nullptr, C, "", "accepted; does nothing", "dir", G::Windows},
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
int16_t endIfLine(const Program& program, int last, int from) {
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
                              int16_t lineCount, Program& program) {
    program.symbols.clear();
    std::unordered_map<std::string_view, Symbol> symbolIndex;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Statement statement(lines[i]);
        statement.intern(program.symbols, symbolIndex);
        const Keyword* keyword = keywordOf(statement.token(1));
        statement.decode(keyword != nullptr ? keyword->run : nullptr,
                         keyword != nullptr ? keyword->effect : StepEffect::ControlOnly);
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
    const ScriptSlot& script = slots_[static_cast<std::size_t>(slot)];
    readScript(script.lines, script.lineCount, programs_[static_cast<std::size_t>(slot)]);
    bindSymbols(slot);
    // A script loaded again into the slot reports its faults afresh.
    if (context_.lastFault.slot == slot) {
        context_.lastFault = StatementContext::LastFault{};
    }
}

void ScriptEngine::bindSymbols(int slot) {
    const std::vector<std::string_view>& symbols =
        programs_[static_cast<std::size_t>(slot)].symbols;
    Bindings& bound = bindings_[static_cast<std::size_t>(slot)];
    bound.integers.assign(symbols.size(), 0);
    bound.strings.assign(symbols.size(), 0);
    if (slot < 1) {
        return;
    }
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        bound.integers[i] = static_cast<int8_t>(findIntVariable(slot, symbols[i]));
        bound.strings[i] = static_cast<int8_t>(findStringVariable(slot, symbols[i]));
    }
}

namespace {

constexpr int16_t kMostVariables = ScriptSlot::kVariables - 1;  // entries 1-15

int16_t saturated(int32_t value) {
    return value < -32768 ? int16_t{-32768}
                          : (value > 32767 ? int16_t{32767} : static_cast<int16_t>(value));
}

// x + b or x - b of a 16-bit x and a number b, rounded and saturated to 16 bits; a whole b
// in 32 bits, which gives the same.
int16_t sumWith(int16_t x, const Statement& statement, bool plus) {
    if (statement.rightWhole) {
        return saturated(plus ? x + statement.rightWholeValue : x - statement.rightWholeValue);
    }
    return roundToInt16(plus ? x + statement.rightValue : x - statement.rightValue);
}

template <typename T>
bool holds(Compare compare, T a, T b) {
    switch (compare) {
        case Compare::Equal:
            return a == b;
        case Compare::Greater:
            return a > b;
        case Compare::Less:
            return a < b;
    }
    return true;
}

[[gnu::noinline]] Outcome reportUndeclaredTarget(StatementContext& context,
                                                 const Statement& statement) {
    // The statement runs again in the next pass and says so again.
    reportFault(context, statement, "variable not dimmed", statement.token(2));
    return Outcome::Stay;
}

}  // namespace

Outcome ScriptEngine::execute(int s, ScriptSlot& slot, const Statement& statement) {
    Bindings& bound = bindings_[static_cast<std::size_t>(s)];
    const auto integer = [&](Symbol symbol) -> int16_t& {
        return slot.intVarValues[static_cast<std::size_t>(
            bound.integers[static_cast<std::size_t>(symbol)])];
    };
    const auto string = [&](Symbol symbol) -> std::string& {
        return slot.strVarValues[static_cast<std::size_t>(
            bound.strings[static_cast<std::size_t>(symbol)])];
    };
    Outcome outcome = Outcome::Advance;
    switch (statement.op) {
        case Op::Nothing:
            break;
        case Op::Call:
            outcome = statement.run(context_, statement);
            break;
        case Op::Goto:
            if (statement.jumpTarget == Statement::kNoTarget) [[unlikely]] {
                reportFault(context_, statement, "LABEL NOT FOUND", statement.token(2));
                break;
            }
            slot.programCounter = statement.jumpTarget;
            return Outcome::Stay;  // the label line runs in the next pass
        case Op::DimInteger: {
            int8_t& k = bound.integers[static_cast<std::size_t>(statement.target)];
            if (k != 0) {
                slot.intVarValues[static_cast<std::size_t>(k)] = 0;
            } else if (slot.intVarCount < kMostVariables) {
                // A sixteenth declaration does nothing: the table holds 15 variables.
                ++slot.intVarCount;
                const auto n = static_cast<std::size_t>(slot.intVarCount);
                slot.intVarNames[n] = std::string(statement.token(2));
                slot.intVarValues[n] = 0;
                k = static_cast<int8_t>(slot.intVarCount);
            }
            break;
        }
        case Op::DimString: {
            int8_t& k = bound.strings[static_cast<std::size_t>(statement.target)];
            if (k == 0 && slot.strVarCount < kMostVariables) {
                ++slot.strVarCount;
                const auto n = static_cast<std::size_t>(slot.strVarCount);
                slot.strVarNames[n] = std::string(statement.token(2));
                slot.strVarValues[n].clear();
                k = static_cast<int8_t>(slot.strVarCount);
            }
            break;
        }
        case Op::LetKeep:
        case Op::LetCopy:
        case Op::LetSum:
        case Op::LetDifference:
        case Op::LetStepUp:
        case Op::LetStepDown:
        case Op::LetRandom:
        case Op::LetLength: {
            const int8_t k = bound.integers[static_cast<std::size_t>(statement.target)];
            if (k == 0) [[unlikely]] {
                return reportUndeclaredTarget(context_, statement);
            }
            int16_t& x = slot.intVarValues[static_cast<std::size_t>(k)];
            switch (statement.op) {
                case Op::LetCopy:
                case Op::LetSum:
                case Op::LetDifference: {
                    const int8_t a = bound.integers[static_cast<std::size_t>(statement.left)];
                    x = a != 0 ? slot.intVarValues[static_cast<std::size_t>(a)]
                               : statement.leftNumber;
                    if (statement.op == Op::LetCopy) {
                        break;
                    }
                    const bool plus = statement.op == Op::LetSum;
                    if (const int8_t b = bound.integers[static_cast<std::size_t>(statement.right)];
                        b != 0) {
                        // Two variables: 16-bit arithmetic that wraps around.
                        const auto l = static_cast<uint16_t>(x);
                        const auto r =
                            static_cast<uint16_t>(slot.intVarValues[static_cast<std::size_t>(b)]);
                        x = static_cast<int16_t>(static_cast<uint16_t>(plus ? l + r : l - r));
                    } else {
                        x = sumWith(x, statement, plus);
                    }
                    break;
                }
                case Op::LetStepUp:
                case Op::LetStepDown:
                    x = sumWith(x, statement, statement.op == Op::LetStepUp);
                    break;
                case Op::LetRandom:
                    x = roundToInt16(context_.machine.clock.randomUnit() * statement.rightValue);
                    break;
                case Op::LetLength: {
                    const std::size_t length = string(statement.right).size();
                    x = length > 32767 ? int16_t{32767} : static_cast<int16_t>(length);
                    break;
                }
                default:
                    break;
            }
            break;
        }
        case Op::LetText:
            string(statement.target).assign(statement.rightText);
            break;
        case Op::LetCharacter:
            string(statement.target).assign(1, static_cast<char>(statement.character));
            break;
        case Op::LetCopyString: {
            std::string& to = string(statement.target);
            const std::string& from = string(statement.right);
            if (&to != &from) {
                to.assign(from);
            }
            break;
        }
        case Op::IfNumber:
        case Op::IfInteger:
        case Op::IfText:
        case Op::IfString: {
            bool holdsNow = true;
            switch (statement.op) {
                case Op::IfNumber:
                    holdsNow =
                        holds(statement.compare, static_cast<double>(integer(statement.left)),
                              statement.rightValue);
                    break;
                case Op::IfInteger:
                    holdsNow =
                        holds(statement.compare, integer(statement.left), integer(statement.right));
                    break;
                case Op::IfText: {
                    const std::string& a = string(statement.left);
                    holdsNow = a.size() == statement.rightText.size() && a == statement.rightText;
                    break;
                }
                default: {
                    const std::string& a = string(statement.left);
                    const std::string& b = string(statement.right);
                    holdsNow = a.size() == b.size() && a == b;
                    break;
                }
            }
            // A block without its "end_if" runs as if the comparison held; otherwise the line
            // after the "end_if" runs next.
            if (!holdsNow && statement.jumpTarget != Statement::kNoTarget) {
                slot.programCounter = statement.jumpTarget;
            }
            break;
        }
    }
    // Line indices stay far below the 16-bit bound.
    if (outcome < Outcome::Stay) {
        slot.programCounter = static_cast<int16_t>(slot.programCounter + 1);
    }
    return outcome;
}

Outcome ScriptEngine::stepScript() {
    const Statement* const statement = nextStatement();
    // An empty line, or one out of range, reads as an empty line: the script rests there.
    return statement != nullptr ? runStatement(*statement) : Outcome::Rest;
}

Outcome ScriptEngine::runStatement(const Statement& statement) {
    if (observer_ != nullptr) [[unlikely]] {
        return runObservedStatement(statement);
    }
    const int16_t s = context_.values.currentScript();
    return execute(s, slots_[static_cast<std::size_t>(s)], statement);
}

Outcome ScriptEngine::runObservedStatement(const Statement& statement) {
    const int16_t s = context_.values.currentScript();
    ScriptSlot& slot = context_.currentSlot();
    // The observer may read the host's clock: it is brought up to the polls made so far.
    context_.machine.host.catchUp();
    observer_->statementRuns(s, slot, slot.programCounter);
    const Outcome outcome = execute(s, slot, statement);
    context_.machine.host.catchUp();
    observer_->statementEnded(outcome);
    return outcome;
}

ScriptEngine::QuietRun ScriptEngine::runQuietPasses(QuietTerms& clock, double until, int polls,
                                                    double lastPassStart, Outcome lastStep) {
    QuietRun run;
    run.lastPassStart = lastPassStart;
    run.step = lastStep;
    const int16_t s = context_.values.currentScript();
    // An observed statement is run through runStatement, which tells the observer.
    if (s < 1 || s > kSlots || observer_ != nullptr) {
        return run;
    }
    ScriptSlot& slot = slots_[static_cast<std::size_t>(s)];
    const Program& program = programs_[static_cast<std::size_t>(s)];
    const uint64_t faults = context_.faults;
    // Unless they report a fault, the statements below touch neither the clock nor the input,
    // so the clock is moved here alone, kept in `now` while they run.
    double now = clock.nowSeconds;
    for (;;) {
        const int16_t line = slot.programCounter;
        if (line < 0 || line >= ScriptSlot::kLines) {
            break;
        }
        const Statement& next = program[static_cast<std::size_t>(line)];
        if (!next.scriptOnly) {
            break;
        }
        // The pass's polls by the devices' own rule, the mouse's first: each stays quiet
        // while its time stays before `until`.
        QuietTerms pass{now, clock.pollCostSeconds, until};
        bool quiet = pass.pollQuietly();
        const double afterMouse = pass.nowSeconds;
        for (int poll = 1; quiet && poll < polls; ++poll) {
            quiet = pass.pollQuietly();
        }
        if (!quiet) {
            break;
        }
        run.lastPassStart = now;
        // A statement that reports a fault reads the clock as the pass left it.
        clock.nowSeconds = afterMouse;
        run.step = execute(s, slot, next);
        run.line = line;
        ++run.passes;
        if (context_.faults != faults) [[unlikely]] {
            run.faulted = true;
            run.ended = true;
            return run;
        }
        now = pass.nowSeconds;
        // Such a statement never polls for a key, so of a polling round it only notes
        // whether it ordered lines alone; a wait decision follows any other outcome.
        if (run.step != Outcome::Advance && run.step != Outcome::Stay) [[unlikely]] {
            clock.nowSeconds = now;
            run.ended = true;
            return run;
        }
        run.controlOnly = run.controlOnly && next.effect == StepEffect::ControlOnly;
    }
    clock.nowSeconds = now;
    return run;
}

bool ScriptEngine::readsKeyNext() const {
    const Statement* const statement = nextStatement();
    return statement != nullptr && statement->effect == StepEffect::ReadsKeys;
}

}  // namespace dovrin
