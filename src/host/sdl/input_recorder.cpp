// Recording input as timeline lines.
#include "host/sdl/input_recorder.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace dovrin {

namespace {

// Writes input events as lines that parseTimeline can read back. For each event record() first
// makes the line, then has waitUntil() write the gap since the time already written, then writes
// the line itself. Times are expected in rising order: an earlier one adds no wait, and its event
// lands at the time already reached.
struct KeyName {
    KeyStroke key;
    const char* name;
};

constexpr std::array<KeyName, 25> kKeyNames = {{
    {{27, 0}, "ESC"},   {{9, 0}, "TAB"},   {{13, 0}, "ENTER"}, {{8, 0}, "BACKSPACE"},
    {{32, 0}, "SPACE"}, {{0, 72}, "UP"},   {{0, 80}, "DOWN"},  {{0, 75}, "LEFT"},
    {{0, 77}, "RIGHT"}, {{0, 71}, "HOME"}, {{0, 79}, "END"},   {{0, 73}, "PGUP"},
    {{0, 81}, "PGDN"},  {{0, 82}, "INS"},  {{0, 83}, "DEL"},   {{0, 59}, "F1"},
    {{0, 60}, "F2"},    {{0, 61}, "F3"},   {{0, 62}, "F4"},    {{0, 63}, "F5"},
    {{0, 64}, "F6"},    {{0, 65}, "F7"},   {{0, 66}, "F8"},    {{0, 67}, "F9"},
    {{0, 68}, "F10"},
}};

const char* buttonName(MouseButton button) {
    return button == MouseButton::Right ? "right" : "left";
}

}  // namespace

// The table comes first so that a space becomes "SPACE"; a bare blank after "key" would read back
// as a missing key. Otherwise codes 33 to 126 stand for themselves, whatever their scan code.
std::optional<std::string> timelineKeyName(const KeyStroke& key) {
    for (const KeyName& entry : kKeyNames) {
        if (entry.key.code == key.code && entry.key.scanCode == key.scanCode) {
            return std::string(entry.name);
        }
    }
    if (key.code > 32 && key.code < 127) {
        return std::string(1, static_cast<char>(key.code));
    }
    return std::nullopt;
}

std::optional<std::string> timelineLine(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key: {
            std::optional<std::string> name = timelineKeyName(event.key);
            if (!name) {
                return std::nullopt;
            }
            return "key " + *name;
        }
        case InputKind::MouseMove:
            return "move " + std::to_string(event.x) + " " + std::to_string(event.y);
        case InputKind::MouseButtonDown:
            return std::string("press ") + buttonName(event.button);
        case InputKind::MouseButtonUp:
            return std::string("release ") + buttonName(event.button);
    }
    return std::nullopt;
}

void InputRecorder::waitUntil(double seconds) {
    // Whole milliseconds, counted on the running total so rounding never adds up.
    const double target = std::round(seconds * 1000) / 1000;
    // Times of 1.2344 and 1.2348 round to 1.234 and 1.235, giving a second wait of 0.001. Events
    // within the same millisecond get no wait between them.
    if (target > writtenSeconds_) {
        char text[48];
        std::snprintf(text, sizeof text, "wait %.3f\n", target - writtenSeconds_);
        out_ << text;
        writtenSeconds_ = target;
    }
}

void InputRecorder::record(double seconds, const InputEvent& event) {
    std::optional<std::string> line = timelineLine(event);
    // Leaving before waitUntil() keeps the total unchanged, so the next recorded event's wait
    // covers this time as well.
    if (!line) {
        return;
    }
    waitUntil(seconds);
    out_ << *line << '\n';
    out_.flush();
}

// The closing wait keeps the pause after the last event in the replay.
void InputRecorder::finish(double seconds) {
    waitUntil(seconds);
    out_.flush();
}

}  // namespace dovrin
