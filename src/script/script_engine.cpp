// The script engine's construction, its per-line caches and its fault reports. The statements themselves are
// in stepper.cpp (the keyword table), variables.cpp, control_flow.cpp and the command files.
#include "script/script_engine.h"

#include "platform/machine.h"
#include "script/tokenizer.h"

namespace dovrin {

ScriptEngine::ScriptEngine(Machine& machine, WindowManager& windows, SharedValues& values)
    : machine_(machine), windows_(windows), values_(values) {}

void ScriptEngine::forgetLineCaches(int slot) {
    if (slot < 0 || slot > kSlots) {
        return;
    }
    for (LineCache& cache : lineCaches_[static_cast<std::size_t>(slot)]) {
        cache.data = nullptr;
    }
    // A script loaded again into the slot reports its faults afresh.
    if (lastFault_.slot == slot) {
        lastFault_ = LastFault{};
    }
}

LineCache& ScriptEngine::lineCache(int slot, int line) {
    LineCache& cache = lineCaches_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(line)];
    const std::string& text =
        slots[static_cast<std::size_t>(slot)].lines[static_cast<std::size_t>(line)];
    if (cache.data == text.data() && cache.size == text.size()) {
        return cache;
    }
    // A line that changed also changes where jumps from other lines of the slot land.
    if (cache.data != nullptr) {
        for (LineCache& other : lineCaches_[static_cast<std::size_t>(slot)]) {
            other.jumpTarget = LineCache::kTargetUnknown;
        }
    }
    cache.data = text.data();
    cache.size = text.size();
    splitTokens(text, cache.tokens);
    cache.tokenCaches.assign(cache.tokens.size(), TokenCache{});
    for (std::size_t i = 0; i < cache.tokens.size(); ++i) {
        cache.tokenCaches[i].value = numericValue(cache.tokens[i]);
        cache.tokenCaches[i].roundedValue = roundToInt16(cache.tokenCaches[i].value);
        cache.tokenCaches[i].word = wordOf(cache.tokens[i]);
    }
    const Keyword* keyword = cache.tokens.empty() ? nullptr : keywordOf(cache.tokens[0]);
    cache.run = keyword != nullptr ? keyword->run : nullptr;
    cache.effect = keyword != nullptr ? keyword->effect : StepEffect::MayBeQuiet;
    cache.jumpTarget = LineCache::kTargetUnknown;
    cache.statement = Statement(text, cache);
    return cache;
}

void ScriptEngine::reportFault(const Statement& statement, std::string_view text,
                               std::string_view name, FaultDisplay display) {
    if (display == FaultDisplay::OnScreen) {
        machine_.display.printText(text, LineEnd::Yes);
    }
    const int s = values_.currentScript;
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
