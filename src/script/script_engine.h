// The script engine: five script slots, program launch, the statement stepper and the
// handlers of every statement of the language.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/script_slot.h"
#include "script/statement.h"
#include "script/tokenizer.h"
#include "windows/shared_values.h"

namespace dovrin {

class Machine;
class WindowManager;
struct WindowSlot;

// Whether text printed at a window's text cursor ends its line.
enum class CursorLineEnd { Yes, No };

// How a statement ends, which is what the script does next:
//   Advance  the program counter moves on one line;
//   Stay     it stays where the statement left it, and the next pass runs that line at once;
//   Wait     it stays, and the line has nothing to do before the monotonic deadline the
//            statement kept in its slot (ScriptSlot::wakeSeconds): a "sleep", the caret of an
//            "input". A statement that read the clock at `now` says "wait until T" with
//            `return waitUntil(now, T);`;
//   Poll     it moves on after an "inkey$" that found no key;
//   Rest     (the stepper's alone) no statement ran: no script, or one resting on an empty line.
enum class Outcome : uint8_t { Advance, Poll, Stay, Wait, Rest };

// Whether a fault is printed at the display's text cursor as well as reported to the host;
// the faults that the screen never showed (a window refused) reach the host alone.
enum class FaultDisplay { OnScreen, HostOnly };

// What a statement of a keyword does besides moving the program counter: it may change
// anything (Changes), it reads the key of the pass before (ReadsKeys: "inkey$", "input"), it
// only orders the lines (ControlOnly: "if", "goto", and the lines without a handler), or it
// changes the script's own variables and nothing else (VariablesOnly: "dim", "let"). Unless
// they report a fault, the last two touch neither the clock, the input nor the screen.
enum class StepEffect : uint8_t { Changes, ReadsKeys, ControlOnly, VariablesOnly };

class ScriptEngine {
public:
    static constexpr int kSlots = 5;  // slots 1-5; index 0 is never used

    ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values);

    std::array<ScriptSlot, kSlots + 1> slots;
    int16_t scriptCount = 0;

    // Loads a "BAS" script into a free slot and makes it current, runs an "EXE" or "COM"
    // program with the screen saved around it, or does nothing.
    void launchFile(std::string_view path);
    // Returns the slot to the free state and counts one script less.
    void freeScriptSlot(int slot);
    // Index 1-15 of the variable of that name in the slot, 0 when there is none.
    int findIntVariable(int slot, std::string_view name) const;
    int findStringVariable(int slot, std::string_view name) const;

    // Executes one statement of slot currentScript (1-5) and says how it ended.
    Outcome stepScript();

    // Whether line `line` of slot `slot` only orders the lines (a label, a comment, "if",
    // "goto"), changing nothing else a script can observe unless it reports a fault.
    bool ordersLinesOnly(int slot, int16_t line) const {
        return slot >= 1 && slot <= kSlots && line >= 0 && line < ScriptSlot::kLines &&
               programs_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(line)].effect ==
                   StepEffect::ControlOnly;
    }

    // The statement that the current script runs next; nullptr when it rests (no current
    // script, an empty line or one out of range).
    const Statement* nextStatement() const {
        const int16_t s = values_.currentScript();
        if (s < 1 || s > kSlots) {
            return nullptr;
        }
        const int16_t pc = slots[static_cast<std::size_t>(s)].programCounter;
        if (pc < 0 || pc >= ScriptSlot::kLines) {
            return nullptr;
        }
        const Statement& statement =
            programs_[static_cast<std::size_t>(s)][static_cast<std::size_t>(pc)];
        return statement.text().empty() ? nullptr : &statement;
    }
    // Runs the current script's next statement, as nextStatement() gave it; stepScript()
    // is the two together.
    Outcome runStatement(const Statement& statement);

    // The faults that statements reported so far.
    uint64_t faultCount() const { return faults_; }

    // Whether the statement that the current script runs in the next pass reads the key
    // ("inkey$", "input"), so that a key held back for it is handed over now.
    bool readsKeyNext() const;

    // Token n as a number, or the value of the current script's integer variable of that name.
    int16_t numericArgument(const Statement& statement, int n) const;
    // Token n, or the value of the current script's string variable of that name.
    std::string stringArgument(const Statement& statement, int n) const;

    ScriptSlot& currentSlot() { return slots[values_.currentScript()]; }

    // Reads the slot's stored lines into statements again. launchFile and freeScriptSlot do
    // this themselves; code that writes a slot's lines directly (a test, say) calls it
    // afterwards, since the statements point into the stored lines.
    void readLines(int slot);

    // Where the language reference lists a keyword.
    enum class KeywordGroup : uint8_t { Core, Drawing, Text, Sound, Windows, Accepted };
    // One entry of the keyword table: the word, its handler (nullptr for the words that are
    // accepted and do nothing) and what the statement does besides moving on; and for
    // the people who write scripts (the checker, the reference's tables, the language server
    // and the editors' syntax files all read these): the arguments as the reference writes
    // them, an optional one in brackets; what the statement does, in one line; an example
    // line; and the reference's section.
    struct Keyword {
        std::string_view word;
        Statement::Handler run;
        StepEffect effect = StepEffect::Changes;
        std::string_view arguments;
        std::string_view summary;
        std::string_view example;
        KeywordGroup group = KeywordGroup::Accepted;
    };
    // The one table of statement keywords, in stepper.cpp.
    static std::span<const Keyword> keywords();
    // The table entry of the keyword; nullptr for a word that is no keyword.
    static const Keyword* keywordOf(std::string_view word);

    // The statements of a script's stored lines: each line read once, with its keyword's
    // handler and the line a "goto" or a failing "if" on it continues at, which depend on the
    // lines alone. lineCount is the slot's. The statements point into `lines`.
    static void readScript(const std::array<std::string, ScriptSlot::kLines>& lines,
                           int16_t lineCount, std::array<Statement, ScriptSlot::kLines>& program);
    // The statements of a slot, as the stepper runs them.
    const std::array<Statement, ScriptSlot::kLines>& program(int slot) const {
        return programs_[static_cast<std::size_t>(slot)];
    }

    // Told of every statement just before it runs (the trace of dovrin-headless), and of how
    // it ended; nullptr, the default, for none. The observer must outlive the engine's use of
    // it.
    class StatementObserver {
    public:
        virtual ~StatementObserver() = default;
        virtual void statementRuns(int slot, const ScriptSlot& script, int16_t line) = 0;
        virtual void statementEnded(Outcome /*outcome*/) {}
    };
    void setStatementObserver(StatementObserver* observer) { observer_ = observer; }
    bool observed() const { return observer_ != nullptr; }

private:
    friend class StatementForms;

    // runStatement() with the observer told before and after.
    [[gnu::noinline]] Outcome runObservedStatement(const Statement& statement);

    // A handler as a plain function for the table: calling through a pointer to a member
    // function costs the stepper a test for virtual functions and an adjustment of `this`
    // in every statement, and this forwarder compiles to a single jump.
    template <Outcome (ScriptEngine::*handler)(const Statement&)>
    static Outcome call(ScriptEngine& engine, const Statement& statement) {
        return (engine.*handler)(statement);
    }

    // Token n as a number, and its variable indices in the current slot.
    double tokenValue(const Statement& statement, int n) const;
    int16_t roundedTokenValue(const Statement& statement, int n) const;
    int intVariableOf(const Statement& statement, int n) const;
    int stringVariableOf(const Statement& statement, int n) const;
    // The lookup behind both: the members name the kind's lookup in the operand, its
    // declared count in the slot, and its search by name.
    template <VariableLookup Operand::*lookup, int16_t ScriptSlot::*declaredCount,
              int (ScriptEngine::*find)(int, std::string_view) const>
    int variableOf(const Statement& statement, int n) const;

    // The program run of launchFile, and the script load.
    void runProgram(std::string_view path);
    void loadScript(std::string_view path);
    // The parts of "let" that loops rarely meet are kept out of line.
    [[gnu::noinline]] Outcome reportUndeclaredTarget(const Statement& statement);
    // A fault of the current script's statement: the message at the display's text cursor,
    // and a record of it for the host. A fault repeated by the same line with nothing else
    // reported in between (a statement that stays and says so in every pass) reaches the host
    // once.
    [[gnu::noinline]] void reportFault(const Statement& statement, std::string_view text,
                                       std::string_view name,
                                       FaultDisplay display = FaultDisplay::OnScreen);
    void assignInteger(const Statement& statement, int16_t& x);
    [[gnu::noinline]] int16_t functionValue(const Statement& statement, Word function, int16_t x);
    [[gnu::noinline]] Outcome assignString(const Statement& statement);
    // The string value of "let": chr$, a variable, or the quoted text of the line.
    std::string stringValue(const Statement& statement) const;
    // The string comparison of "if".
    [[gnu::noinline]] bool stringComparisonHolds(const Statement& statement);

    // A statement that read the clock at `nowSeconds` and waits until a monotonic time:
    // keeps both in the slot and says so.
    Outcome waitUntil(double nowSeconds, double deadlineSeconds) {
        ScriptSlot& slot = currentSlot();
        slot.checkedSeconds = nowSeconds;
        slot.wakeSeconds = deadlineSeconds;
        return Outcome::Wait;
    }

    std::array<std::array<Statement, ScriptSlot::kLines>, kSlots + 1> programs_;
    uint64_t faults_ = 0;  // see faultCount()
    StatementObserver* observer_ = nullptr;

    // Language core.
    Outcome runDim(const Statement& statement);
    Outcome runLet(const Statement& statement);
    Outcome runIf(const Statement& statement);
    Outcome runGoto(const Statement& statement);
    Outcome runEnd(const Statement& statement);
    // Graphics.
    Outcome runCircle(const Statement& statement);
    Outcome runPset(const Statement& statement);
    Outcome runLine(const Statement& statement);
    Outcome runCls(const Statement& statement);
    Outcome runWait(const Statement& statement);
    Outcome runScreen(const Statement& statement);
    // Text and input.
    Outcome runPrint(const Statement& statement);
    Outcome runInput(const Statement& statement);
    Outcome runInkey(const Statement& statement);
    Outcome runSleep(const Statement& statement);
    // Sound.
    Outcome runBeep(const Statement& statement);
    Outcome runSound(const Statement& statement);
    Outcome runPlay(const Statement& statement);
    Outcome runPlayNokia(const Statement& statement);
    // Windows and the system.
    Outcome runNewwin(const Statement& statement);
    Outcome runSystem(const Statement& statement);

    // Helpers of the drawing and text statements.
    // The window at focusedWindow (the desktop entry when the number is out of range).
    WindowSlot& focusedSlot();
    // The frame around every drawing: hides the pointer and takes the focused window's
    // pending retrace wait; endDrawing shows the pointer again.
    void beginDrawing();
    void endDrawing();
    // The text that a "print" statement shows, after the quote search and variable lookup.
    std::string printedText(const Statement& statement) const;
    // Draws text at the focused window's text cursor, wrapping and scrolling, then ends the
    // line when asked (text_cursor.cpp).
    void printAtCursor(std::string_view text, CursorLineEnd lineEnd);
    // Moves the text area of the focused window up one line and clears the bottom line.
    void scrollTextArea();

    // A "play", "play.nokia" or "sound" that finds the speaker's queue full waits until the
    // monotonic time at which it has room (sound_commands.cpp).
    Outcome waitForRoom(double roomSeconds);

    Machine& machine_;
    WindowManager& windows_;
    SharedValues& values_;
    int16_t soundOwner_ = 0;  // the slot that queued the latest sound, 0 for none
    // The last fault that reached the host: slot, 0-based line and text.
    struct LastFault {
        int slot = 0;
        int line = -1;
        std::string text;
    } lastFault_;
};

// The argument helpers run for nearly every statement; they are defined here so that every
// handler file can inline them.

inline double ScriptEngine::tokenValue(const Statement& statement, int n) const {
    const Operand* operand = statement.operand(n);
    return operand == nullptr ? 0.0 : operand->value;
}

inline int16_t ScriptEngine::roundedTokenValue(const Statement& statement, int n) const {
    const Operand* operand = statement.operand(n);
    return operand == nullptr ? int16_t{0} : operand->rounded;
}

template <VariableLookup Operand::*lookup, int16_t ScriptSlot::*declaredCount,
          int (ScriptEngine::*find)(int, std::string_view) const>
inline int ScriptEngine::variableOf(const Statement& statement, int n) const {
    const Operand* operand = statement.operand(n);
    if (operand == nullptr) {
        return 0;  // no token: no name, and no variable is named ""
    }
    // Direct member access, since a pointer to member would not see the member as mutable.
    VariableLookup& known =
        lookup == &Operand::intVariable ? operand->intVariable : operand->stringVariable;
    if (known.index > 0) {
        return known.index;
    }
    const int16_t s = values_.currentScript();
    if (s < 1 || s > kSlots) {
        return 0;
    }
    const int16_t declared = slots[static_cast<std::size_t>(s)].*declaredCount;
    if (known.index == 0 && known.countAtLookup == declared) {
        return 0;  // nothing of that kind was declared since the last lookup
    }
    known.index = static_cast<int8_t>((this->*find)(s, operand->text));
    known.countAtLookup = declared;
    return known.index;
}

inline int ScriptEngine::intVariableOf(const Statement& statement, int n) const {
    return variableOf<&Operand::intVariable, &ScriptSlot::intVarCount,
                      &ScriptEngine::findIntVariable>(statement, n);
}

inline int ScriptEngine::stringVariableOf(const Statement& statement, int n) const {
    return variableOf<&Operand::stringVariable, &ScriptSlot::strVarCount,
                      &ScriptEngine::findStringVariable>(statement, n);
}

inline int16_t ScriptEngine::numericArgument(const Statement& statement, int n) const {
    const int k = intVariableOf(statement, n);
    if (k != 0) {
        return slots[static_cast<std::size_t>(values_.currentScript())]
            .intVarValues[static_cast<std::size_t>(k)];
    }
    return roundedTokenValue(statement, n);
}

}  // namespace dovrin
