// The five script slots: loading a script file into a free slot, running a program with the
// screen saved around it, freeing a slot, and the variable lookups by name.
#include <array>
#include <string>

#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

// Index 1-count of the name among the declared names of one kind, 0 when it is not there.
int findDeclared(const std::array<std::string, ScriptSlot::kVariables>& names, int16_t count,
                 std::string_view name) {
    for (int k = 1; k <= count; ++k) {
        if (names[static_cast<std::size_t>(k)] == name) {
            return k;
        }
    }
    return 0;
}

}  // namespace

void ScriptEngine::launchFile(std::string_view path) {
    const std::string_view extension = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    if (extension == "EXE" || extension == "COM") {
        runProgram(path);
    } else if (extension == "BAS") {
        loadScript(path);
    }
}

void ScriptEngine::runProgram(std::string_view path) {
    context_.machine.mouse.mouseHide();
    context_.windows.saveWholeScreen();
    context_.machine.dos.runCommand(path);
    context_.windows.restoreWholeScreen();
    context_.windows.selectTopWindow();
    context_.values.noteActivity(context_.machine.clock);
    context_.machine.mouse.mouseShow();
}

void ScriptEngine::loadScript(std::string_view path) {
    DosServices& dos = context_.machine.dos;
    // The file stays open from the marker check to the end of the load, which reads the
    // same lines as opening it a second time would, and cannot fail half-way.
    const int handle = dos.openInputFile(path);
    if (handle == 0) {
        return;
    }
    dos.limitText(handle, ScriptSlot::kMaxFileBytes);
    if (dos.atEndOfFile(handle)) {
        // An empty file has no first line and so no marker.
        dos.closeFile(handle);
        return;
    }
    std::string firstLine = dos.readLine(handle);
    if (scriptToken(firstLine, 2) != script_loading::kMarker) {
        dos.closeFile(handle);
        return;
    }
    if (scriptCount_ >= kSlots) {
        dos.closeFile(handle);
        context_.machine.sound.beep();
        return;
    }
    ++scriptCount_;
    int16_t slotNumber = 0;
    for (int16_t s = 1; s <= scriptCount_; ++s) {
        if (slots_[static_cast<std::size_t>(s)].lineCount == 0) {
            slotNumber = s;
            break;
        }
    }
    context_.values.makeScriptCurrent(slotNumber);
    ScriptSlot& slot = slots_[static_cast<std::size_t>(slotNumber)];
    slot = ScriptSlot{};

    int16_t index = 0;
    std::string line = std::move(firstLine);
    while (true) {
        index = script_loading::keepLine(slot.lines, index, std::move(line));
        if (dos.atEndOfFile(handle)) {
            break;
        }
        line = dos.readLine(handle);
    }
    if (dos.textWasCut(handle)) {
        context_.machine.host.showMessage("dovrin: only the first " +
                                          std::to_string(ScriptSlot::kMaxFileBytes / 1024) +
                                          " KB of " + dos.hostPathForMessage(path) +
                                          " are read as a script; the rest of the file is ignored");
    }
    dos.closeFile(handle);
    slot.lineCount = index;
    slot.fileName = dos.dosNameOf(path);
    readLines(slotNumber);
}

void ScriptEngine::freeScriptSlot(int slot) {
    if (slot < 1 || slot > kSlots) {
        return;
    }
    // Freeing a slot that is already free (Escape while currentScript names an empty slot)
    // leaves the count alone, so that it keeps matching the loaded slots.
    if (slots_[static_cast<std::size_t>(slot)].lineCount != 0) {
        --scriptCount_;
    }
    slots_[static_cast<std::size_t>(slot)] = ScriptSlot{};
    readLines(slot);
    // The script's music goes with it.
    if (context_.soundOwner == slot) {
        context_.soundOwner = 0;
        context_.machine.sound.silence();
    }
}

int ScriptEngine::findIntVariable(int slot, std::string_view name) const {
    if (slot < 1 || slot > kSlots) {
        return 0;
    }
    const ScriptSlot& s = slots_[static_cast<std::size_t>(slot)];
    return findDeclared(s.intVarNames, s.intVarCount, name);
}

int ScriptEngine::findStringVariable(int slot, std::string_view name) const {
    if (slot < 1 || slot > kSlots) {
        return 0;
    }
    const ScriptSlot& s = slots_[static_cast<std::size_t>(slot)];
    return findDeclared(s.strVarNames, s.strVarCount, name);
}

}  // namespace dovrin
