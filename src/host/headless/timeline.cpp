// Reading a timeline file and laying it out on the headless host's schedule.
#include "host/headless/timeline.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "desktop/shell_face.h"

namespace dovrin {

namespace {

// Turns timeline text into commands, and commands into entries on the host's schedule.
// parseTimeline hands over one line at a time; a LineParser takes its words from a LineReader from
// left to right and throws at the first thing it cannot use. scheduleTimeline then walks the
// finished list with a running clock. Only waits, clicks and typed text move that clock on, so
// other commands that follow each other directly share one moment and rely on their order in the
// list.
struct NamedKey {
    std::string_view name;
    KeyStroke key;
};

// Each pair is a character code and a scan code: keys with a character have scan code 0, the
// others code 0. Names must be in capitals, because timelineKey compares them with a capitalised
// argument. The pairs must agree with kKeyNames in input_recorder.cpp, or a recorded key replays
// as another.
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"ESC", {27, 0}},   {"TAB", {9, 0}},   {"ENTER", {13, 0}}, {"BACKSPACE", {8, 0}},
    {"SPACE", {32, 0}}, {"UP", {0, 72}},   {"DOWN", {0, 80}},  {"LEFT", {0, 75}},
    {"RIGHT", {0, 77}}, {"HOME", {0, 71}}, {"END", {0, 79}},   {"PGUP", {0, 73}},
    {"PGDN", {0, 81}},  {"INS", {0, 82}},  {"DEL", {0, 83}},   {"F1", {0, 59}},
    {"F2", {0, 60}},    {"F3", {0, 61}},   {"F4", {0, 62}},    {"F5", {0, 63}},
    {"F6", {0, 64}},    {"F7", {0, 65}},   {"F8", {0, 66}},    {"F9", {0, 67}},
    {"F10", {0, 68}},
}};

// CR counts as a blank so that the last word of a line with a CR LF ending does not carry it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into its words, up to the comment.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    // The next word, or empty at the line end or a comment.
    std::string_view word() {
        skipBlanks();
        // The "#" is looked for only where a word starts, so "a#b" is one word. The position stays
        // on the "#", so further calls keep returning empty.
        if (position_ >= line_.size() || line_[position_] == '#') {
            return {};
        }
        return takeWord();
    }
    // The next word taken as it stands, "#" included.
    std::string_view literalWord() {
        skipBlanks();
        return takeWord();
    }
    // The rest of the line after the one blank that ends the command word, with the line
    // end's CR dropped.
    std::string_view rest() {
        // The min keeps substr from throwing when nothing follows the command: for "type" alone
        // the position is 4 and the size 4, so the text is empty. Only one blank is dropped, so
        // further blanks before the text are typed. The position does not move.
        std::string_view text = line_.substr(std::min(position_ + 1, line_.size()));
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        return text;
    }

private:
    void skipBlanks() {
        while (position_ < line_.size() && isBlank(line_[position_])) {
            ++position_;
        }
    }
    std::string_view takeWord() {
        std::size_t start = position_;
        while (position_ < line_.size() && !isBlank(line_[position_])) {
            ++position_;
        }
        return line_.substr(start, position_ - start);
    }

    // A view into the caller's line, as are the words returned, so whatever must outlive the line
    // has to be copied into the command.
    std::string_view line_;
    std::size_t position_ = 0;
};

// Good for one parse() call, since the reader only moves forward.
class LineParser {
public:
    LineParser(std::string_view line, std::string_view fileName, int lineNumber)
        : reader_(line), fileName_(fileName), lineNumber_(lineNumber) {}

    std::optional<TimelineCommand> parse() {
        const std::string command = asciiLowerCase(reader_.word());
        if (command.empty()) {
            return std::nullopt;
        }
        TimelineCommand result;
        result.lineNumber = lineNumber_;
        if (command == "wait") {
            result.action = TimelineAction::Wait;
            result.seconds = seconds(required("a number of seconds"));
        } else if (command == "move") {
            result.action = TimelineAction::Move;
            // x and y are read in separate statements because required() advances the reader, and
            // the order in which C++ evaluates function arguments is not fixed.
            result.x = coordinate(required("an x coordinate"));
            result.y = coordinate(required("a y coordinate"));
        } else if (command == "press" || command == "release") {
            result.action = command == "press" ? TimelineAction::Press : TimelineAction::Release;
            result.button = button(required("left or right"));
        } else if (command == "click") {
            result.action = TimelineAction::Click;
            result.button = button(required("left or right"));
            result.x = coordinate(required("an x coordinate"));
            result.y = coordinate(required("a y coordinate"));
        } else if (command == "key") {
            result.action = TimelineAction::Key;
            std::string_view name = reader_.literalWord();
            if (name.empty()) {
                fail("\"key\" needs a key");
            }
            std::optional<KeyStroke> key = timelineKey(name);
            if (!key) {
                fail("unknown key \"" + std::string(name) + "\"");
            }
            result.keys.push_back(*key);
        } else if (command == "type") {
            result.action = TimelineAction::Type;
            std::string_view text = reader_.rest();
            if (text.empty()) {
                fail("\"type\" needs a text");
            }
            // One key for each byte, with scan code 0: "a b" gives the codes 97, 32 and 98. The
            // case of the letters is kept.
            for (char c : text) {
                result.keys.push_back(KeyStroke{static_cast<uint8_t>(c), 0});
            }
            // Returns before the check for extra words: rest() left the reader in front of the
            // text, so that check would take the text itself as unexpected.
            return result;
        } else if (command == "state" || command == "frame" || command == "png") {
            result.action = command == "state"   ? TimelineAction::State
                            : command == "frame" ? TimelineAction::Frame
                                                 : TimelineAction::Png;
            result.path = std::string(required("a file name"));
        } else {
            fail("unknown command \"" + command + "\"");
        }
        // A trailing comment reads as empty here, so "wait 1 # pause" passes while "wait 1 2"
        // fails on the "2".
        std::string_view extra = reader_.word();
        if (!extra.empty()) {
            fail("unexpected \"" + std::string(extra) + "\" after the command");
        }
        return result;
    }

private:
    // Being noreturn lets button() end in a call to it without returning a value.
    [[noreturn]] void fail(const std::string& what) const {
        throw TimelineError(std::string(fileName_) + ":" + std::to_string(lineNumber_) + ": " +
                            what);
    }

    std::string_view required(const char* what) {
        std::string_view word = reader_.word();
        // A comment counts as missing too: "move 5 # 7" has no y.
        if (word.empty()) {
            fail(std::string("missing argument: ") + what);
        }
        return word;
    }

    double seconds(std::string_view word) const {
        std::optional<double> value = parseSeconds(word);
        if (!value) {
            fail("bad number of seconds \"" + std::string(word) + "\"");
        }
        return *value;
    }

    int16_t coordinate(std::string_view word) const {
        int value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // Parsing into an int first lets 40000 be refused instead of wrapping to a negative
        // coordinate. The end check refuses "12x", where parsing stops after the 2. Negative
        // values down to -32768 are accepted.
        if (error != std::errc() || end != word.data() + word.size() ||
            value < std::numeric_limits<int16_t>::min() ||
            value > std::numeric_limits<int16_t>::max()) {
            fail("bad coordinate \"" + std::string(word) + "\"");
        }
        return static_cast<int16_t>(value);
    }

    MouseButton button(std::string_view word) const {
        const std::string name = asciiLowerCase(word);
        if (name == "left") {
            return MouseButton::Left;
        }
        if (name == "right") {
            return MouseButton::Right;
        }
        fail("bad button \"" + std::string(word) + "\" (left or right)");
    }

    LineReader reader_;
    std::string_view fileName_;
    int lineNumber_;
};

}  // namespace

std::optional<double> parseSeconds(std::string_view text) {
    const std::string copy(text);  // strtod needs the terminating NUL
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // The empty text needs its own test, because strtod then stops at the start, which is also the
    // end. "5s" fails the end check, while "inf", "nan" and an overflowing "1e999" parse but are
    // not finite.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<KeyStroke> timelineKey(std::string_view name) {
    // A single byte is the key itself and keeps its case: "a" gives 97 and "A" gives 65. A
    // character of several UTF-8 bytes goes on to the table and is not found there.
    if (name.size() == 1) {
        return KeyStroke{static_cast<uint8_t>(name[0]), 0};
    }
    // The names are in capitals and match in either case.
    const std::string capitals = asciiUpperCase(name);
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == capitals) {
            return named.key;
        }
    }
    return std::nullopt;
}

std::optional<TimelineCommand> parseTimelineLine(std::string_view line, std::string_view fileName,
                                                 int lineNumber) {
    return LineParser(line, fileName, lineNumber).parse();
}

std::vector<TimelineCommand> parseTimeline(std::istream& in, std::string_view fileName) {
    std::vector<TimelineCommand> commands;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted as well, so the number in an error message matches
        // the line in the file.
        ++lineNumber;
        if (auto command = parseTimelineLine(line, fileName, lineNumber)) {
            commands.push_back(std::move(*command));
        }
    }
    // getline also stops on a read error; without this check a partly read file would pass as a
    // shorter timeline.
    if (in.bad()) {
        throw TimelineError(std::string(fileName) + ": cannot be read");
    }
    return commands;
}

double scheduleTimeline(const std::vector<TimelineCommand>& commands, HeadlessHost& host,
                        const TimelineDumps& dumps, double typeIntervalSeconds) {
    double at = 0;
    // Moves the clock on for the commands that follow; what is already scheduled keeps its time.
    const auto later = [&at](double seconds) {
        at = std::min(at + seconds, kLatestTimelineSeconds);
    };
    for (const TimelineCommand& command : commands) {
        switch (command.action) {
            case TimelineAction::Wait:
                later(command.seconds);
                break;
            case TimelineAction::Move:
                host.scheduleMouseMove(at, command.x, command.y);
                break;
            case TimelineAction::Press:
            case TimelineAction::Release:
                host.scheduleButton(at, command.button, command.action == TimelineAction::Press);
                break;
            case TimelineAction::Click:
                host.scheduleMouseMove(at, command.x, command.y);
                host.scheduleButton(at, command.button, true);
                // The release is scheduled after the step, and the next command starts there: a
                // click at 1 s is released at 1.05 s, and a key after it comes at 1.05 s.
                later(kTimelineStepSeconds);
                host.scheduleButton(at, command.button, false);
                break;
            case TimelineAction::Key:
                host.scheduleKey(at, command.keys.front());
                break;
            case TimelineAction::Type:
                for (const KeyStroke& key : command.keys) {
                    host.scheduleKey(at, key, KeyPacing::WaitForRoom);
                    // The interval follows the last key too: "ab" typed at 2 s with 0.05 s between
                    // keys puts them at 2 and 2.05 and leaves the clock at 2.10.
                    later(typeIntervalSeconds);
                }
                break;
            case TimelineAction::State:
            case TimelineAction::Frame:
            case TimelineAction::Png: {
                const std::function<void(const TimelineCommand&)>& dump =
                    command.action == TimelineAction::State   ? dumps.state
                    : command.action == TimelineAction::Frame ? dumps.frame
                                                              : dumps.png;
                if (dump) {
                    // The action runs later, so it captures copies of the function and the
                    // command; neither the list nor the dumps must then outlive this call. A dump
                    // without a function is skipped, since calling an empty std::function throws.
                    host.scheduleAction(at, [dump, command] { dump(command); });
                }
                break;
            }
        }
    }
    return at;
}

}  // namespace dovrin
