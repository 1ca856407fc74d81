// Placeholder implementation; replaced by the real one.
#include "script/script_engine.h"

namespace dovrin {

Outcome ScriptEngine::runNewwin(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runSystem(const Statement&) { return Outcome::Advance; }

}  // namespace dovrin
