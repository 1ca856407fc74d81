// A script engine on a headless host over a temporary drive, for the tests of the language
// core: scripts are written into desk, launched and stepped one statement at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/shared_values.h"
#include "script/script_engine.h"
#include "script/tokenizer.h"
#include "support/temp_folder.h"
#include "windows/window_manager.h"

namespace dovrin::test {

struct EngineHarness {
    TempFolder drive{"desk", "tmp"};
    HeadlessHost host;
    Machine machine{host, drive.path()};
    SharedValues values;
    WindowManager windows{machine, values};
    ScriptEngine engine{machine, windows, values};

    // Writes desk/<name> with every line ended by CR LF.
    void writeScript(std::string_view name, const std::vector<std::string>& lines) const {
        drive.writeFile("desk/" + std::string(name), crlfLines(lines));
    }
    void launch(std::string_view name) { engine.launchFile("C:\\desk\\" + std::string(name)); }
    // Writes a script, launches it and returns its slot (0 when it did not load).
    int load(std::string_view name, const std::vector<std::string>& lines) {
        writeScript(name, lines);
        const int16_t before = engine.scriptCount();
        launch(name);
        return engine.scriptCount() > before ? values.currentScript() : 0;
    }
    void step(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            engine.stepScript();
        }
    }
    ScriptSlot& slot(int s = 1) { return engine.slot(s); }
    int16_t intValue(std::string_view name, int s = 1) {
        const int k = engine.findIntVariable(s, name);
        return slot(s).intVarValues[static_cast<std::size_t>(k)];
    }
    std::string stringValue(std::string_view name, int s = 1) {
        const int k = engine.findStringVariable(s, name);
        return slot(s).strVarValues[static_cast<std::size_t>(k)];
    }
    // Whether a row of the display's text cells contains the text.
    bool screenShows(std::string_view text) const {
        for (const std::string& row : machine.display.textCells()) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    int beeps() const {
        int count = 0;
        for (const ToneEvent& tone : host.tones()) {
            count += tone.frequencyHz == 800 ? 1 : 0;
        }
        return count;
    }
};

// A statement of a line outside any slot, as a handler of another file sees one.
struct LooseStatement {
    explicit LooseStatement(std::string text) : line(std::move(text)) { splitTokens(line, tokens); }
    LooseStatement(const LooseStatement&) = delete;
    LooseStatement& operator=(const LooseStatement&) = delete;
    Statement statement() const { return Statement(line, tokens); }

    std::string line;
    std::vector<std::string_view> tokens;
};

}  // namespace dovrin::test
