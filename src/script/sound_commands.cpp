// Placeholder implementation; replaced by the real one.
#include "script/script_engine.h"

namespace dovrin {

Outcome ScriptEngine::runBeep(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runSound(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runPlay(const Statement&) { return Outcome::Advance; }
Outcome ScriptEngine::runPlayNokia(const Statement&) { return Outcome::Advance; }

}  // namespace dovrin
