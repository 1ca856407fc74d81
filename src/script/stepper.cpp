// The statement stepper: the one keyword table of the language, the reading of a script's
// lines into statements, and stepScript.
#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/statement_forms.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"

namespace dovrin {

// The table is a static constant, so the span returned here and the pointers that keywordOf takes
// from it stay valid for the whole run. A row's handler and effect are copied into each statement
// by readScript; stepping a script does not come back to the table.
std::span<const ScriptEngine::Keyword> ScriptEngine::keywords() {
    // Keywords are compared exactly, case included. The words without a handler are accepted
    // and do nothing, like the comment words.
    constexpr StepEffect C = StepEffect::Changes;
    // ControlOnly and VariablesOnly are the two effects that let readScript mark a line as
    // scriptOnly, so a keyword that draws, sounds or waits must not carry either of them.
    constexpr StepEffect K = StepEffect::ControlOnly;
    // readsKeyNext looks for this effect: a keyword whose handler takes the last key needs it, as
    // "input" and "inkey$" do.
    constexpr StepEffect R = StepEffect::ReadsKeys;
    constexpr StepEffect V = StepEffect::VariablesOnly;
    using G = KeywordGroup;
    // The row count is written out and has to follow the rows: one row too many does not compile,
    // but one too few leaves a blank keyword at the end of the table.
    static constexpr std::array<Keyword, 39> kTable{{
        {"'", nullptr, C, "[text]", "a comment", "' draws the sun", G::Core},
        {"rem", nullptr, C, "[text]", "a comment", "rem draws the sun", G::Core},
        {"dim", &statements::runDim, V, "name",
         "declares an integer or string variable, its kind from the last character of the line",
         "dim n%", G::Core},
        {"let", &statements::runLet, V, "x% = a",
         "sets a variable: a number, a sum or difference, rnd, len, a text, a copy or chr$",
         "let n% = n% + 1", G::Core},
        {"if", &statements::runIf, K, "a% = b",
         "runs the lines up to its end_if only when the comparison (=, > or <) holds", "if n% < 5",
         G::Core},
        {"end_if", nullptr, K, "", "ends the block of an if", "end_if", G::Core},
        {"goto", &statements::runGoto, K, "label", "continues at the label line", "goto again",
         G::Core},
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
    // Reached when the block is never closed; a failed comparison then has nowhere to jump and the
    // lines below it run.
    return Statement::kNoTarget;
}

}  // namespace

// Works in two passes over all the lines. The first turns every line into a statement, replacing
// whatever the program held; the second fills in the jump targets, which has to wait because
// endIfLine reads the first tokens of statements further down.
void ScriptEngine::readScript(const std::array<std::string, ScriptSlot::kLines>& lines,
                              int16_t lineCount,
                              std::array<Statement, ScriptSlot::kLines>& program) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Statement statement(lines[i]);
        const Keyword* keyword = keywordOf(statement.token(1));
        statement.run = keyword != nullptr ? keyword->run : nullptr;
        // A word outside the table does nothing when run, so it counts as ControlOnly. The comment
        // words are in the table and keep the effect of their row, Changes.
        statement.effect = keyword != nullptr ? keyword->effect : StepEffect::ControlOnly;
        // An empty line matches no keyword and so has the effect ControlOnly too; the test of the
        // text keeps it from being marked, since a script rests on such a line instead of passing
        // it.
        statement.scriptOnly =
            !statement.text().empty() && (statement.effect == StepEffect::ControlOnly ||
                                          statement.effect == StepEffect::VariablesOnly);
        // Comes after the handler is set, because formOf takes a statement without one for
        // StatementForm::Nothing.
        statement.form = StatementForms::formOf(statement);
        program[i] = std::move(statement);
    }
    // The searches of "goto" and "if" look at lines 1 (0 for "if") up to the line count,
    // which is the empty line after a short script, and never past line 60.
    const int last = std::min<int>(lineCount, ScriptSlot::kLines - 1);
    // Lines beyond the line count are visited as well: a "goto" there can still find a label
    // above, while an "if" there finds no "end_if".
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

// Has to be called whenever the lines of a slot change, since the stepper runs the statements read
// here and not the text. The slot number kSlots itself is accepted; numbers outside the range are
// ignored.
void ScriptEngine::readLines(int slot) {
    if (slot < 0 || slot > kSlots) {
        return;
    }
    const ScriptSlot& script = slots_[static_cast<std::size_t>(slot)];
    readScript(script.lines, script.lineCount, programs_[static_cast<std::size_t>(slot)]);
    // A script loaded again into the slot reports its faults afresh.
    if (context_.lastFault.slot == slot) {
        // Only a fault remembered for this same slot is cleared; one from another slot stays.
        context_.lastFault = StatementContext::LastFault{};
    }
}

// Runs at most one statement a call and hands its outcome to the caller. A statement that returns
// Stay or Poll has not blocked: waiting is done by calling again.
Outcome ScriptEngine::stepScript() {
    const Statement* const statement = nextStatement();
    // An empty line, or one out of range, reads as an empty line: the script rests there.
    return statement != nullptr ? runStatement(*statement) : Outcome::Rest;
}

// Without an observer a statement costs one extra test. Both ways go through StatementForms::run,
// so watching a script does not change which form or handler runs a line.
Outcome ScriptEngine::runStatement(const Statement& statement) {
    if (observer_ != nullptr) [[unlikely]] {
        return runObservedStatement(statement);
    }
    return StatementForms::run(*this, context_.currentSlot(), statement);
}

// Called with an observer set, which runStatement has tested; it is not tested again here.
Outcome ScriptEngine::runObservedStatement(const Statement& statement) {
    const int16_t s = context_.values.currentScript();
    ScriptSlot& slot = context_.currentSlot();
    // The observer may read the host's clock: it is brought up to the polls made so far.
    context_.machine.host.catchUp();
    // Told before the run, while the program counter still names the line about to run;
    // StatementForms::run moves it on or jumps.
    observer_->statementRuns(s, slot, slot.programCounter);
    const Outcome outcome = StatementForms::run(*this, slot, statement);
    // Polls made by the statement itself are brought in before the observer hears of its end, so a
    // time it takes there covers them.
    context_.machine.host.catchUp();
    observer_->statementEnded(outcome);
    return outcome;
}

// Looks at the next statement without running it or moving the counter. The answer comes from the
// effect in the keyword table, so it is true for "input" and "inkey$", and false when there is no
// next statement.
bool ScriptEngine::readsKeyNext() const {
    const Statement* const statement = nextStatement();
    return statement != nullptr && statement->effect == StepEffect::ReadsKeys;
}

}  // namespace dovrin
