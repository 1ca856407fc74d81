// The script engine's construction, the fault reports of the statements and the string
// argument rule. The statements themselves are in variables.cpp, control_flow.cpp and the
// command files; the keyword table and the stepper in stepper.cpp.
#include "script/script_engine.h"

#include "machine/machine.h"
#include "script/tokenizer.h"

namespace dovrin {

ScriptEngine::ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values)
    : context_{machine, windows, values, slots_, *this, 0, 0, {}} {}

void reportFault(StatementContext& context, const Statement& statement, std::string_view text,
                 std::string_view name, FaultDisplay display) {
    ++context.faults;
    if (display == FaultDisplay::OnScreen) {
        context.machine.display.printText(text, LineEnd::Yes);
    }
    const int s = context.values.currentScript();
    if (s < 1 || s > ScriptEngine::kSlots) {
        return;
    }
    const ScriptSlot& slot = context.slots[static_cast<std::size_t>(s)];
    const int line = slot.programCounter;
    StatementContext::LastFault& last = context.lastFault;
    if (last.slot == s && last.line == line && last.text == text) {
        return;
    }
    last = StatementContext::LastFault{s, line, std::string(text)};
    ScriptMessage message;
    message.slot = s;
    message.file = slot.fileName;
    message.line = line + 1;
    message.statement = std::string(statement.text());
    message.text = std::string(text);
    message.name = std::string(name);
    context.machine.host.reportScriptMessage(message);
}

std::string stringArgument(const StatementContext& context, const Statement& statement, int n) {
    const int k = stringVariableOf(context, statement, n);
    if (k != 0) {
        return context.currentSlot().strVarValues[static_cast<std::size_t>(k)];
    }
    return std::string(statement.token(n));
}

}  // namespace dovrin
