// The statement "end"; "if", "goto", "dim" and "let" are decoded into instructions of their
// own, which the stepper runs (stepper.cpp).
#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

Outcome runEnd(StatementContext& context, const Statement&) {
    const int16_t s = context.values.currentScript();
    context.windows.closeFocusedWindow();
    context.engine.freeScriptSlot(s);
    context.values.noteActivity(context.machine.clock);
    context.values.lowerCurrentScript();
    return Outcome::Stay;
}

}  // namespace dovrin::statements
