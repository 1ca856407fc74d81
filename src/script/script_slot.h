// One loaded script: its lines, its program counter, its variables and its waiting state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dovrin {

constexpr int kScriptSlots = 5;  // slots 1-5

struct ScriptSlot {
    static constexpr int kLines = 61;      // lines 0-60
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

}  // namespace dovrin
