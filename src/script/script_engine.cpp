// The script engine's construction and its fault reports. The statements themselves are
// in stepper.cpp (the keyword table), variables.cpp, control_flow.cpp and the command files.
#include "script/script_engine.h"

#include "platform/machine.h"
#include "script/tokenizer.h"

namespace dovrin {

ScriptEngine::ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values)
    : machine_(machine), windows_(windows), values_(values) {}

void ScriptEngine::reportFault(const Statement& statement, std::string_view text,
                               std::string_view name, FaultDisplay display) {
    ++faults_;
    if (display == FaultDisplay::OnScreen) {
        machine_.display.printText(text, LineEnd::Yes);
    }
    const int s = values_.currentScript();
    if (s < 1 || s > kSlots) {
        return;
    }
    const ScriptSlot& slot = slots[static_cast<std::size_t>(s)];
    const int line = slot.programCounter;
    if (lastFault_.slot == s && lastFault_.line == line && lastFault_.text == text) {
        return;
    }
    lastFault_ = LastFault{s, line, std::string(text)};
    ScriptMessage message;
    message.slot = s;
    message.file = slot.fileName;
    message.line = line + 1;
    message.statement = std::string(statement.text());
    message.text = std::string(text);
    message.name = std::string(name);
    machine_.host.reportScriptMessage(message);
}

}  // namespace dovrin
