// The statements "newwin", which opens a 320x200 window owned by the running script, and
// "system", which darkens the screen, empties \tmp and ends the shell.
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"
#include "windows/shutdown_sequence.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

Outcome runNewwin(StatementContext& context, const Statement& statement) {
    // Plain numbers: a variable's name reads 0 here. The title is one token as written.
    const int16_t kind = roundToInt16(numericValue(statement.token(2)));
    const int16_t left = roundToInt16(numericValue(statement.token(3)));
    const int16_t top = roundToInt16(numericValue(statement.token(4)));
    const std::string title(statement.token(5));
    // A sixth window only beeps; the author learns why from the host.
    if (context.values.windowCount() >= WindowManager::kPositions - 1) {
        reportFault(context, statement, "no room for another window", title,
                    FaultDisplay::HostOnly);
    }
    // The kind is kept as the script wrote it, also when it names none of the three.
    context.windows.openWindow(static_cast<WindowKind>(kind), left, top, window_geometry::kWidth,
                               window_geometry::kHeight, title, context.values.currentScript());
    return Outcome::Advance;
}

Outcome runSystem(StatementContext& context, const Statement&) {
    runShutdownSequence(context.machine, ShutdownKind::SystemStatement);
    context.values.endProgram();
    // The program counter stays: nothing of the script runs again.
    return Outcome::Stay;
}

}  // namespace dovrin::statements
