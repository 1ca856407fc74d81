// The statement stepper: the one keyword table of the language, the reading of a script's
// lines into instructions, and the one executor that runs them, a pass at a time or over a
// run of quiet passes.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "machine/machine.h"
#include "script/clock_span.h"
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

// Walks the table in order, so the first of two equal words would win. An unknown word, "PRINT" in
// capitals among them, gives null, which readScript turns into a statement without a handler.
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
        // The whole line must equal the label, so "again" is not found in "again 2", and of two
        // equal label lines the upper one wins. Skipping `from` matters for a line of "goto"
        // alone: its token 2 is the keyword itself, so the line would otherwise match and jump to
        // itself for ever.
        if (i != from && lines[static_cast<std::size_t>(i)] == label) {
            return static_cast<int16_t>(i);
        }
    }
    // With no target, StatementForms::run passes the "goto" to its handler instead of jumping.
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
        statement.failLine = static_cast<int16_t>(
            (statement.jumpTarget != Statement::kNoTarget ? statement.jumpTarget : i) + 1);
    }
    for (Statement& statement : program.statements) {
        if (statement.op != Op::Goto) {
            continue;
        }
        if (statement.jumpTarget == Statement::kNoTarget) {
            statement.op = Op::GotoMissing;
            continue;
        }
        const Statement& label = program[static_cast<std::size_t>(statement.jumpTarget)];
        statement.landsOnLabel =
            label.op == Op::Nothing && label.scriptOnly && label.effect == StepEffect::ControlOnly;
    }
    for (std::size_t i = 0; i < program.statements.size(); ++i) {
        Statement& statement = program[i];
        statement.changesVariables = statement.effect == StepEffect::VariablesOnly;
        QuietStep& quiet = program.quiet[i];
        if (!statement.scriptOnly) {
            quiet = QuietStep::Stops;
        } else if (statement.landsOnLabel) {
            quiet = QuietStep::GotoLabel;
        } else if (statement.compares() && i + 1 < program.statements.size() &&
                   program[i + 1].landsOnLabel) {
            quiet = QuietStep::IfThenGotoLabel;
        } else {
            quiet = QuietStep::Runs;
        }
    }
    program.quiet.back() = QuietStep::Stops;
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

[[gnu::always_inline]] inline int16_t saturated(int32_t value) {
    return value < -32768 ? int16_t{-32768}
                          : (value > 32767 ? int16_t{32767} : static_cast<int16_t>(value));
}

// x + b or x - b of a 16-bit x and a number b, rounded and saturated to 16 bits; a whole b
// in 32 bits, which gives the same.
[[gnu::always_inline]] inline int16_t sumWith(int16_t x, const Statement& statement, bool plus) {
    if (statement.rightWhole) {
        return saturated(plus ? x + statement.rightWholeValue : x - statement.rightWholeValue);
    }
    return roundToInt16(plus ? x + statement.rightValue : x - statement.rightValue);
}

[[gnu::noinline]] Outcome reportUndeclaredTarget(StatementContext& context,
                                                 const Statement& statement) {
    // The statement runs again in the next pass and says so again.
    reportFault(context, statement, "variable not dimmed", statement.token(2));
    return Outcome::Stay;
}

// Within a span of quiet passes a fault is not reported but only said (Rest, which no other
// script-only statement gives): the pass is made again the plain way, which reports it.
template <bool kInSpan>
[[gnu::always_inline]] inline Outcome undeclaredTarget(StatementContext& context,
                                                       const Statement& statement) {
    if constexpr (kInSpan) {
        return Outcome::Rest;
    }
    return reportUndeclaredTarget(context, statement);
}

}  // namespace

void ScriptEngine::declare(ScriptSlot& slot, const Bound& bound, const Statement& statement) {
    if (statement.op == Op::DimInteger) {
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
        return;
    }
    if (statement.op == Op::DimString) {
        int8_t& k = bound.strings[static_cast<std::size_t>(statement.target)];
        if (k == 0 && slot.strVarCount < kMostVariables) {
            ++slot.strVarCount;
            const auto n = static_cast<std::size_t>(slot.strVarCount);
            slot.strVarNames[n] = std::string(statement.token(2));
            slot.strVarValues[n].clear();
            k = static_cast<int8_t>(slot.strVarCount);
        }
        return;
    }
}

template <bool kInSpan>
Outcome ScriptEngine::execute(ScriptSlot& slot, int16_t& pc, const Bound& bound,
                              const Statement& statement) {
    const auto integer = [&](Symbol symbol) -> int16_t& {
        return slot.intVarValues[static_cast<std::size_t>(
            bound.integers[static_cast<std::size_t>(symbol)])];
    };
    const auto string = [&](Symbol symbol) -> std::string& {
        return slot.strVarValues[static_cast<std::size_t>(
            bound.strings[static_cast<std::size_t>(symbol)])];
    };
    // The target of an integer "let", nullptr while it is not declared; the first operand.
    const auto target = [&]() -> int16_t* {
        const int8_t k = bound.integers[static_cast<std::size_t>(statement.target)];
        return k != 0 ? &slot.intVarValues[static_cast<std::size_t>(k)] : nullptr;
    };
    const auto first = [&]() -> int16_t {
        const int8_t a = bound.integers[static_cast<std::size_t>(statement.left)];
        return a != 0 ? slot.intVarValues[static_cast<std::size_t>(a)] : statement.leftNumber;
    };
    // An "if" moves on to the next line when its comparison holds, else to its fail line.
    const auto ending = [&](bool holdsNow) {
        if (holdsNow) [[likely]] {
            pc = static_cast<int16_t>(pc + 1);
        } else {
            pc = statement.failLine;
        }
        return Outcome::Advance;
    };
    Outcome outcome = Outcome::Advance;
    switch (statement.op) {
        case Op::Nothing:
            break;
        case Op::Call:
            if constexpr (kInSpan) {
                return Outcome::Rest;  // never taken: a handler's line stops the span
            }
            outcome = statement.run(context_, statement);
            break;
        case Op::Goto:
            pc = statement.jumpTarget;
            return Outcome::Stay;  // the label line runs in the next pass
        case Op::GotoMissing:
            if constexpr (kInSpan) {
                return Outcome::Rest;
            }
            reportFault(context_, statement, "LABEL NOT FOUND", statement.token(2));
            break;
        case Op::DimInteger:
        case Op::DimString:
            declare(slot, bound, statement);
            break;
        // An integer "let" first finds its target declared, or reports it.
        case Op::LetKeep:
            if (target() == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            break;
        case Op::LetCopy: {
            int16_t* const x = target();
            if (x == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            *x = first();
            break;
        }
        case Op::LetSum:
        case Op::LetDifference: {
            int16_t* const x = target();
            if (x == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            // The first operand is stored before the second is read, so a target named as
            // the second operand already holds the first.
            *x = first();
            const bool plus = statement.op == Op::LetSum;
            if (const int8_t b = bound.integers[static_cast<std::size_t>(statement.right)];
                b != 0) {
                // Two variables: 16-bit arithmetic that wraps around.
                const auto l = static_cast<uint16_t>(*x);
                const auto r =
                    static_cast<uint16_t>(slot.intVarValues[static_cast<std::size_t>(b)]);
                *x = static_cast<int16_t>(static_cast<uint16_t>(plus ? l + r : l - r));
            } else {
                *x = sumWith(*x, statement, plus);
            }
            break;
        }
        case Op::LetStepUp:
        case Op::LetStepDown: {
            int16_t* const x = target();
            if (x == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            *x = sumWith(*x, statement, statement.op == Op::LetStepUp);
            break;
        }
        case Op::LetRandom: {
            int16_t* const x = target();
            if (x == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            *x = roundToInt16(context_.machine.clock.randomUnit() * statement.rightValue);
            break;
        }
        case Op::LetLength: {
            int16_t* const x = target();
            if (x == nullptr) [[unlikely]] {
                return undeclaredTarget<kInSpan>(context_, statement);
            }
            const std::size_t length = string(statement.right).size();
            *x = length > 32767 ? int16_t{32767} : static_cast<int16_t>(length);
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
        // A block without its "end_if" runs as if the comparison held; otherwise the line
        // after the "end_if" runs next.
        case Op::IfNumberEqual:
            return ending(static_cast<double>(integer(statement.left)) == statement.rightValue);
        case Op::IfNumberGreater:
            return ending(static_cast<double>(integer(statement.left)) > statement.rightValue);
        case Op::IfNumberLess:
            return ending(static_cast<double>(integer(statement.left)) < statement.rightValue);
        case Op::IfIntegerEqual:
            return ending(integer(statement.left) == integer(statement.right));
        case Op::IfIntegerGreater:
            return ending(integer(statement.left) > integer(statement.right));
        case Op::IfIntegerLess:
            return ending(integer(statement.left) < integer(statement.right));
        case Op::IfText: {
            const std::string& a = string(statement.left);
            return ending(a.size() == statement.rightText.size() && a == statement.rightText);
        }
        case Op::IfString: {
            const std::string& a = string(statement.left);
            const std::string& b = string(statement.right);
            return ending(a.size() == b.size() && a == b);
        }
        default:
            // Every instruction is one of the above: the dispatch needs no range test.
            __builtin_unreachable();
    }
    // Line indices stay far below the 16-bit bound.
    if (outcome < Outcome::Stay) {
        pc = static_cast<int16_t>(pc + 1);
    }
    return outcome;
}

// Runs at most one statement a call and hands its outcome to the caller. A statement that returns
// Stay or Poll has not blocked: waiting is done by calling again.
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
    ScriptSlot& slot = slots_[static_cast<std::size_t>(s)];
    return execute<false>(slot, slot.programCounter, boundOf(s), statement);
}

Outcome ScriptEngine::runObservedStatement(const Statement& statement) {
    const int16_t s = context_.values.currentScript();
    ScriptSlot& slot = context_.currentSlot();
    // The observer may read the host's clock: it is brought up to the polls made so far.
    // It may also stop watching while the statement runs: the one told of the start is told
    // of the end.
    StatementObserver* const observer = observer_;
    context_.machine.host.catchUp();
    observer->statementRuns(s, slot, slot.programCounter);
    const Outcome outcome = execute<false>(slot, slot.programCounter, boundOf(s), statement);
    context_.machine.host.catchUp();
    observer->statementEnded(outcome);
    return outcome;
}

ScriptEngine::QuietRun ScriptEngine::runQuietPasses(QuietTerms& clock, double until, int polls,
                                                    double lastPassStart, Outcome lastStep) {
    QuietRun run;
    run.lastPassStart = lastPassStart;
    run.step = lastStep;
    const int16_t s = context_.values.currentScript();
    const double cost = clock.pollCostSeconds;
    // An observed statement is run through runStatement, which tells the observer. With a
    // cost that is not negative, the polls' times never fall, so the test of a pass's last
    // poll (the devices' test: quiet while before the quiet time) answers for all of them.
    if (s < 1 || s > kSlots || observer_ != nullptr || !(cost >= 0)) {
        return run;
    }
    ScriptSlot& slot = slots_[static_cast<std::size_t>(s)];
    const Program& program = programs_[static_cast<std::size_t>(s)];
    const Bound bound = boundOf(s);
    const uint64_t faults = context_.faults;
    const bool threePolls = polls == 3;
    // Unless they report a fault, the statements below touch neither the clock nor the input,
    // so the clock is moved here alone, kept in `now` while they run: each poll adds its cost
    // in turn, the sums that polling one by one makes.
    double now = clock.nowSeconds;
    double lastStart = lastPassStart;
    uint64_t passes = 0;
    Outcome step = lastStep;
    int16_t line = 0;
    bool controlOnly = true;
    const auto endRun = [&] {
        run.passes = passes;
        run.lastPassStart = lastStart;
        run.step = step;
        run.line = line;
        run.controlOnly = controlOnly;
    };
    // The stretch of times whose sums cannot be kept as a span (see clockSpanFrom), once
    // found: the passes there are made with the additions.
    uint64_t noSpanField = ~uint64_t{0};
    for (;;) {
        if (bitsOfDouble(now) >> 52 != noSpanField) {
            const ClockSpan span = clockSpanFrom(now, cost, polls, until);
            if (span.passes == 0 && span.step == 0) {
                noSpanField = bitsOfDouble(now) >> 52;
            } else if (span.passes > 0) {
                const SpanEnd end = runSpan(slot, program, bound, span.passes);
                if (end.passes > 0) {
                    passes += end.passes;
                    now = span.after(end.passes);
                    lastStart = span.after(end.passes - 1);
                    line = end.line;
                    step = program[static_cast<std::size_t>(end.line)].op == Op::Goto
                               ? Outcome::Stay
                               : Outcome::Advance;
                    controlOnly = controlOnly && end.controlOnly;
                }
            }
        }
        // A pass the span did not take: past its stretch, at the quiet time, or one that
        // touches more than its script or faults.
        const int16_t pc = slot.programCounter;
        if (static_cast<uint16_t>(pc) >= ScriptSlot::kLines) {
            break;
        }
        const Statement& next = program[static_cast<std::size_t>(pc)];
        if (!next.scriptOnly) {
            break;
        }
        const double afterMouse = now + cost;
        double afterPass = afterMouse + cost;
        if (threePolls) {
            afterPass += cost;
        }
        if (!(afterPass < until)) {
            break;
        }
        if (next.landsOnLabel) {
            // The "goto" and the label line it lands on, two passes in one step when the
            // second stays quiet too; the label only moves on.
            const double labelMouse = afterPass + cost;
            double afterLabel = labelMouse + cost;
            if (threePolls) {
                afterLabel += cost;
            }
            if (afterLabel < until) {
                passes += 2;
                lastStart = afterPass;
                now = afterLabel;
                line = next.jumpTarget;
                slot.programCounter = static_cast<int16_t>(next.jumpTarget + 1);
                step = Outcome::Advance;
                continue;
            }
        }
        lastStart = now;
        // A statement that reports a fault reads the clock as the pass left it.
        clock.nowSeconds = afterMouse;
        step = execute<false>(slot, slot.programCounter, bound, next);
        line = pc;
        ++passes;
        if (context_.faults != faults) [[unlikely]] {
            endRun();
            run.faulted = true;
            run.ended = true;
            return run;
        }
        now = afterPass;
        // Such a statement never polls for a key, so of a polling round it only notes
        // whether it ordered lines alone; a wait decision follows any other outcome.
        if (step != Outcome::Advance && step != Outcome::Stay) [[unlikely]] {
            clock.nowSeconds = now;
            endRun();
            run.ended = true;
            return run;
        }
        controlOnly = controlOnly && next.effect == StepEffect::ControlOnly;
    }
    clock.nowSeconds = now;
    endRun();
    return run;
}

ScriptEngine::SpanEnd ScriptEngine::runSpan(ScriptSlot& slot, const Program& program,
                                            const Bound& bindings, uint64_t most) {
    // The clock is not touched here: the passes' times are known from their count. The
    // program counter is kept here and stored when the span ends.
    const Bound bound = bindings;
    int16_t pc = slot.programCounter;
    uint64_t left = most;
    int16_t line = 0;
    bool changesVariables = false;
    // Every line a pass moves to is a line of the script or the one after the last, which
    // stops the span; so only the first needs a bounds test. The last two passes are left to
    // the caller, so that a "goto" with its label never asks whether two remain.
    if (static_cast<uint16_t>(pc) >= ScriptSlot::kLines) {
        return SpanEnd{0, 0, true};
    }
    // A statement run as it is; with an "if" whose next line is a "goto" to a label, when
    // its comparison holds, the "goto" and the label as well.
    const auto runs = [&](const QuietStep quiet) __attribute__((always_inline)) {
        const Statement& next = program[static_cast<std::size_t>(pc)];
        const int16_t ran = pc;
        if (execute<true>(slot, pc, bound, next) == Outcome::Rest) [[unlikely]] {
            return false;  // a fault, reported when the pass is made the plain way
        }
        line = ran;
        changesVariables |= next.changesVariables;
        --left;
        if (quiet == QuietStep::IfThenGotoLabel && pc == ran + 1) {
            line = program[static_cast<std::size_t>(pc)].jumpTarget;
            pc = static_cast<int16_t>(line + 1);
            left -= 2;
        }
        return true;
    };
    while (left > 2) {
        const QuietStep quiet = program.quiet[static_cast<std::size_t>(pc)];
        if (quiet == QuietStep::Runs) {
            if (!runs(QuietStep::Runs)) [[unlikely]] {
                break;
            }
        } else if (quiet == QuietStep::GotoLabel) {
            // The "goto" and the label line it lands on; the label only moves on.
            line = program[static_cast<std::size_t>(pc)].jumpTarget;
            pc = static_cast<int16_t>(line + 1);
            left -= 2;
        } else if (quiet == QuietStep::IfThenGotoLabel) {
            if (!runs(QuietStep::IfThenGotoLabel)) [[unlikely]] {
                break;
            }
        } else {
            break;
        }
    }
    slot.programCounter = pc;
    return SpanEnd{most - left, line, !changesVariables};
}

// Looks at the next statement without running it or moving the counter. The answer comes from the
// effect in the keyword table, so it is true for "input" and "inkey$", and false when there is no
// next statement.
bool ScriptEngine::readsKeyNext() const {
    const Statement* const statement = nextStatement();
    return statement != nullptr && statement->effect == StepEffect::ReadsKeys;
}

}  // namespace dovrin
