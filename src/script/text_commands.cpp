// Placeholder implementation; replaced by the real one.
#include "script/script_engine.h"

namespace dovrin {

Outcome ScriptEngine::runPrint(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runInput(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runInkey(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runSleep(const Statement&) { return Outcome::Advance; }

}  // namespace dovrin
