// Placeholder implementation; replaced by the real one.
#include "script/script_engine.h"

namespace dovrin {

Outcome ScriptEngine::runCircle(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runPset(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runLine(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runCls(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runWait(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runScreen(const Statement&) { return Outcome::Advance; }

}  // namespace dovrin
