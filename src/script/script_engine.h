// The script engine: the five script slots, program launch and script loading, and the
// statement stepper with the one keyword table. The statements themselves are free functions
// over a StatementContext (statement_handlers.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "script/script_slot.h"
#include "script/statement.h"
#include "script/statement_context.h"
#include "script/tokenizer.h"

namespace dovrin {

class Machine;
class WindowManager;

// What a statement of a keyword does besides moving the program counter: it may change
// anything (Changes), it reads the key of the pass before (ReadsKeys: "inkey$", "input"), it
// only orders the lines (ControlOnly: "if", "goto", and the lines without a handler), or it
// changes the script's own variables and nothing else (VariablesOnly: "dim", "let"). Unless
// they report a fault, the last two touch neither the clock, the input nor the screen.
enum class StepEffect : uint8_t { Changes, ReadsKeys, ControlOnly, VariablesOnly };

class ScriptEngine {
public:
    static constexpr int kSlots = kScriptSlots;  // slots 1-5; index 0 is never used

    ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values);
    // The statement context refers to the engine's own slots.
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // The slot table, and one slot to write (a test, say; see readLines).
    const ScriptSlots& slots() const { return slots_; }
    ScriptSlot& slot(int n) { return slots_[static_cast<std::size_t>(n)]; }
    // The loaded scripts.
    int16_t scriptCount() const { return scriptCount_; }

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
        const int16_t s = context_.values.currentScript();
        if (s < 1 || s > kSlots) {
            return nullptr;
        }
        const int16_t pc = slots_[static_cast<std::size_t>(s)].programCounter;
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
    uint64_t faultCount() const { return context_.faults; }

    // Whether the statement that the current script runs in the next pass reads the key
    // ("inkey$", "input"), so that a key held back for it is handed over now.
    bool readsKeyNext() const;

    // What the statements work on, for the argument rules below.
    const StatementContext& context() const { return context_; }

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
                           int16_t lineCount, Program& program);
    // The statements of a slot, as the stepper runs them.
    const Program& program(int slot) const { return programs_[static_cast<std::size_t>(slot)]; }

    // The index 1-15 of slot s's variable that an operand names, 0 for none: through its
    // symbol when it has one of the slot's program, else by name.
    int intVariableOf(int s, const Operand& operand) const {
        if (s < 1 || s > kSlots) {
            return 0;
        }
        const std::vector<int8_t>& bound = bindings_[static_cast<std::size_t>(s)].integers;
        if (operand.symbol >= 0 && static_cast<std::size_t>(operand.symbol) < bound.size()) {
            return bound[static_cast<std::size_t>(operand.symbol)];
        }
        return findIntVariable(s, operand.text);
    }
    int stringVariableOf(int s, const Operand& operand) const {
        if (s < 1 || s > kSlots) {
            return 0;
        }
        const std::vector<int8_t>& bound = bindings_[static_cast<std::size_t>(s)].strings;
        if (operand.symbol >= 0 && static_cast<std::size_t>(operand.symbol) < bound.size()) {
            return bound[static_cast<std::size_t>(operand.symbol)];
        }
        return findStringVariable(s, operand.text);
    }

    // A run of quiet passes of the current script: passes whose polls stay quiet by the
    // clock's terms (a pass costs `polls` polls, the first of them the mouse's, all before
    // the statement's results are seen) and whose statements touch nothing but their
    // script. It stops before a statement that touches more, before a pass whose last poll
    // would not stay quiet, after a statement that faults or decides a wait (any outcome but
    // Advance and Stay). The clock's time moves by the polls' sums, exactly as polling one by
    // one would move it.
    struct QuietRun {
        uint64_t passes = 0;
        double lastPassStart = 0;  // when the last pass made began (in: the one before)
        Outcome step{};            // how its statement ended (in: the one before)
        int16_t line = 0;          // the line it ran
        bool controlOnly = true;   // every statement run only ordered lines
        bool faulted = false;      // the last one reported a fault
        bool ended = false;        // the last one faulted or decided a wait
    };
    QuietRun runQuietPasses(QuietTerms& clock, double until, int polls, double lastPassStart,
                            Outcome lastStep);

    // Told of every statement just before it runs (the trace of dovrin-headless), and of how
    // it ended, with the host's clock caught up to the shell's each time; nullptr, the
    // default, for none. The observer must outlive the engine's use of it, which lasts to
    // the end of a statement that replaced it.
    class StatementObserver {
    public:
        virtual ~StatementObserver() = default;
        virtual void statementRuns(int slot, const ScriptSlot& script, int16_t line) = 0;
        virtual void statementEnded(Outcome /*outcome*/) {}
    };
    void setStatementObserver(StatementObserver* observer) { observer_ = observer; }
    bool observed() const { return observer_ != nullptr; }

private:
    // The declared variable of each symbol of a slot's program, as its "dim"s bound them: 0
    // for none.
    struct Bindings {
        std::vector<int8_t> integers;
        std::vector<int8_t> strings;
    };

    // runStatement() with the observer told before and after.
    [[gnu::noinline]] Outcome runObservedStatement(const Statement& statement);
    // Runs the instruction of slot s and moves its program counter on after Advance and
    // Poll: the one executor of every pass, quiet or not.
    // The bindings of a slot, as the executor reads them.
    struct Bound {
        int8_t* integers;
        int8_t* strings;
    };
    Bound boundOf(int s) {
        Bindings& bound = bindings_[static_cast<std::size_t>(s)];
        return {bound.integers.data(), bound.strings.data()};
    }
    // A "dim": declares the variable, or zeroes an integer one already declared.
    [[gnu::noinline]] void declare(ScriptSlot& slot, const Bound& bound,
                                   const Statement& statement);
    // Within a span of quiet passes (kInSpan) a statement that would report a fault does
    // nothing and gives Rest.
    template <bool kInSpan>
    // `pc` is the slot's program counter, which the instruction moves.
    [[gnu::always_inline]] inline Outcome execute(ScriptSlot& slot, int16_t& pc, const Bound& bound,
                                                  const Statement& statement);
    // Up to `most` quiet passes of the slot's script, made without the clock (a span of
    // clockSpanFrom), all but the last two: it stops before a statement that touches more
    // than its script or that would report a fault. The passes made, the line the last one ran,
    // whether every statement only ordered lines.
    struct SpanEnd {
        uint64_t passes;
        int16_t line;
        bool controlOnly;
    };
    SpanEnd runSpan(ScriptSlot& slot, const Program& program, const Bound& bindings, uint64_t most);
    // Binds the symbols of a slot's program to the variables declared so far.
    void bindSymbols(int slot);

    // The program run of launchFile, and the script load.
    void runProgram(std::string_view path);
    void loadScript(std::string_view path);

    ScriptSlots slots_;
    int16_t scriptCount_ = 0;
    std::array<Program, kSlots + 1> programs_;
    std::array<Bindings, kSlots + 1> bindings_;
    StatementObserver* observer_ = nullptr;
    StatementContext context_;
};

// The argument rules that nearly every statement uses; they are defined here so that every
// handler file can inline them.

// Token n as a number (0 when the line has no token), and rounded to 16 bits.
inline double tokenValue(const Statement& statement, int n) {
    const Operand* operand = statement.operand(n);
    return operand == nullptr ? 0.0 : operand->value;
}

inline int16_t roundedTokenValue(const Statement& statement, int n) {
    const Operand* operand = statement.operand(n);
    return operand == nullptr ? int16_t{0} : operand->rounded;
}

// The index of the current script's variable that token n names, 0 for none.
inline int intVariableOf(const StatementContext& context, const Statement& statement, int n) {
    const Operand* operand = statement.operand(n);
    // No token: no name, and no variable is named "".
    return operand == nullptr
               ? 0
               : context.engine.intVariableOf(context.values.currentScript(), *operand);
}

inline int stringVariableOf(const StatementContext& context, const Statement& statement, int n) {
    const Operand* operand = statement.operand(n);
    return operand == nullptr
               ? 0
               : context.engine.stringVariableOf(context.values.currentScript(), *operand);
}

// Token n as a number, or the value of the current script's integer variable of that name.
inline int16_t numericArgument(const StatementContext& context, const Statement& statement, int n) {
    const int k = intVariableOf(context, statement, n);
    if (k != 0) {
        return context.currentSlot().intVarValues[static_cast<std::size_t>(k)];
    }
    return roundedTokenValue(statement, n);
}

// Token n, or the value of the current script's string variable of that name.
std::string stringArgument(const StatementContext& context, const Statement& statement, int n);

}  // namespace dovrin
