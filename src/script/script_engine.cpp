// Placeholder implementation; replaced by the real one.
#include "script/script_engine.h"

namespace dovrin {

ScriptEngine::ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values)
    : machine_(machine), windows_(windows), values_(values) {}
void ScriptEngine::launchFile(std::string_view) {}
void ScriptEngine::freeScriptSlot(int) {}
int ScriptEngine::findIntVariable(int, std::string_view) const { return 0; }
int ScriptEngine::findStringVariable(int, std::string_view) const { return 0; }
void ScriptEngine::stepScript() {}
int16_t ScriptEngine::numericArgument(const Statement&, int) const { return 0; }
std::string ScriptEngine::stringArgument(const Statement&, int) const { return ""; }
Outcome ScriptEngine::runDim(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runLet(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runIf(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runGoto(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runEnd(const Statement&) { return Outcome::Advance; }

}  // namespace dovrin
