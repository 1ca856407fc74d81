// The script engine: five script slots, program launch, the statement stepper and the
// handlers of every statement of the language.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/script_slot.h"
#include "script/statement.h"
#include "windows/shared_values.h"

namespace dovrin {

class Machine;
class WindowManager;

// How a statement ends: the program counter moves on one line, or stays where the statement
// left it.
enum class Outcome { Advance, Stay };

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

    // Executes one statement of slot currentScript (1-5).
    void stepScript();

    // Token n as a number, or the value of the current script's integer variable of that name.
    int16_t numericArgument(const Statement& statement, int n) const;
    // Token n, or the value of the current script's string variable of that name.
    std::string stringArgument(const Statement& statement, int n) const;

    ScriptSlot& currentSlot() { return slots[values_.currentScript]; }

private:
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

    Machine& machine_;
    WindowManager& windows_;
    SharedValues& values_;
};

}  // namespace dovrin
