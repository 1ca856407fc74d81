// The PC keyboard's keys that type no printable character, by the names timelines use: each
// gives an ASCII control code, or NUL and its scan code. The window host maps its keys to
// these names, and the page's copy of the table is generated from this one when it is built.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dovrin {

struct PcKey {
    std::string_view name;
    uint8_t ascii;     // 0 for an extended key
    uint8_t scanCode;  // 0 for a control code
};

// Each entry written {"NAME", ascii, scan}: the page's build reads them in that form.
inline constexpr std::array<PcKey, 25> kPcKeys = {{
    {"ESC", 27, 0}, {"TAB", 9, 0},   {"ENTER", 13, 0}, {"BACKSPACE", 8, 0}, {"SPACE", 32, 0},
    {"UP", 0, 72},  {"DOWN", 0, 80}, {"LEFT", 0, 75},  {"RIGHT", 0, 77},    {"HOME", 0, 71},
    {"END", 0, 79}, {"PGUP", 0, 73}, {"PGDN", 0, 81},  {"INS", 0, 82},      {"DEL", 0, 83},
    {"F1", 0, 59},  {"F2", 0, 60},   {"F3", 0, 61},    {"F4", 0, 62},       {"F5", 0, 63},
    {"F6", 0, 64},  {"F7", 0, 65},   {"F8", 0, 66},    {"F9", 0, 67},       {"F10", 0, 68},
}};

// The key of that name, written in upper case.
constexpr std::optional<PcKey> findPcKey(std::string_view name) {
    for (const PcKey& key : kPcKeys) {
        if (key.name == name) {
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace dovrin
