// One loaded script: its lines, its program counter, its variables and its waiting state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/dos_files.h"
#include "machine/shared_values.h"

namespace dovrin {

constexpr int kScriptSlots = SharedValues::kScriptSlots;  // slots 1-5

struct ScriptSlot {
    static constexpr int kLines = 61;  // lines 0-60
    // A script file is read up to this many bytes; no real script comes near it, and the rest
    // of a bigger file is not read.
    static constexpr uint64_t kMaxFileBytes = 512 * 1024;
    static constexpr int kVariables = 16;  // entries 0-15; entry 0 is never declared

    std::array<std::string, kLines> lines;
    int16_t lineCount = 0;  // 0 = the slot is free
    int16_t programCounter = 0;
    int16_t intVarCount = 0;
    std::array<std::string, kVariables> intVarNames;
    std::array<int16_t, kVariables> intVarValues{};
    int16_t strVarCount = 0;
    std::array<std::string, kVariables> strVarNames;
    std::array<std::string, kVariables> strVarValues;
    std::string fileName;     // the DOS name of the script's file, for messages ("BOOT.BAS")
    float sleepStart = 0;     // seconds since midnight when the running "sleep" began; 0 = none
    int16_t inputActive = 0;  // an "input" is collecting keys
    // The monotonic time before which the waiting statement (a "sleep", the caret of an
    // "input") has nothing to do, computed once, when the wait begins; and when it last read
    // the clock.
    double wakeSeconds = 0;
    double checkedSeconds = 0;
};

// The rules by which a file becomes a script, shared by the engine that loads it and the
// checker that reads it the same way.
namespace script_loading {

// The second word of a script file's first line; a file without it is not loaded.
constexpr std::string_view kMarker = "Vyro_file";

// The line that takes every line of the file after it, so that it ends up holding the last.
constexpr int16_t kLastLine = ScriptSlot::kLines - 1;

// Keeps one line of the file at `index`, cut to the longest line a text file gives, and
// returns the index of the next line: one more, up to kLastLine.
inline int16_t keepLine(std::array<std::string, ScriptSlot::kLines>& lines, int16_t index,
                        std::string line) {
    if (line.size() > DosFiles::kMaxLineLength) {
        line.resize(DosFiles::kMaxLineLength);
    }
    lines[static_cast<std::size_t>(index)] = std::move(line);
    return index < kLastLine ? static_cast<int16_t>(index + 1) : index;
}

}  // namespace script_loading

}  // namespace dovrin
