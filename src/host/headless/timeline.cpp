// Reading a timeline file and laying it out on the headless host's schedule.
#include "host/headless/timeline.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "desktop/shell_face.h"
#include "host/common/pc_keys.h"

namespace dovrin {

namespace {

// CR counts as a blank so that in a file with CRLF line ends the last word of a line does not
// carry it.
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
        // Only a "#" at the start of a word opens a comment: "a#b" is one word. The position stays
        // put there, so further calls keep returning empty.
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
        // The position stands on the blank that ended the command, and +1 skips just that one:
        // after "type" and two blanks, the second blank belongs to the text. For a bare "type" the
        // min holds the start at the line's end, where substr gives an empty text instead of
        // throwing.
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

    std::string_view line_;
    std::size_t position_ = 0;
};

// Turns one line into one command. Each word taken from reader_ is consumed, so arguments must be
// fetched in the order they stand, in separate statements, and parse() can be used only once per
// object.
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
            for (char c : text) {
                result.keys.push_back(KeyStroke{static_cast<uint8_t>(c), 0});
            }
            // The text runs to the line's end, "#" included, and rest() does not advance the
            // reader, so going on to the check for extra words would take the text itself as
            // surplus.
            return result;
        } else if (command == "state" || command == "frame" || command == "png") {
            result.action = command == "state"   ? TimelineAction::State
                            : command == "frame" ? TimelineAction::Frame
                                                 : TimelineAction::Png;
            result.path = dumpPath(required("a file name"));
        } else {
            fail("unknown command \"" + command + "\"");
        }
        std::string_view extra = reader_.word();
        if (!extra.empty()) {
            fail("unexpected \"" + std::string(extra) + "\" after the command");
        }
        return result;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw TimelineError(std::string(fileName_) + ":" + std::to_string(lineNumber_) + ": " +
                            what);
    }

    std::string_view required(const char* what) {
        std::string_view word = reader_.word();
        if (word.empty()) {
            fail(std::string("missing argument: ") + what);
        }
        return word;
    }

    // A dump's file lands beneath the dump folder: a relative path, no ".." in it, no control
    // character.
    std::string dumpPath(std::string_view word) const {
        std::string path(word);
        if (path.front() == '/' || path.front() == '~') {
            fail("the dump \"" + path +
                 "\" is not beneath the dump folder: a timeline writes its dumps only to "
                 "relative paths (--dump-dir sets the folder)");
        }
        // Whole parts are compared, so "shots/../a" is refused and "a..b" passes. A final slash
        // leaves start equal to the size, which compare accepts as an empty part;
        // OutputFile::openBeneath() refuses such a name as a folder.
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = path.find('/', start);
            if (path.compare(start, slash == std::string::npos ? std::string::npos : slash - start,
                             "..") == 0) {
                fail("the dump \"" + path +
                     "\" leads out of the dump folder: a timeline writes its dumps only beneath "
                     "it (no \"..\")");
            }
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        for (char c : path) {
            if (static_cast<unsigned char>(c) < 32 || c == 127) {
                fail("the dump's file name holds a control character");
            }
        }
        return path;
    }

    double seconds(std::string_view word) const {
        std::optional<double> value = parseSeconds(word);
        if (!value) {
            fail("bad number of seconds \"" + std::string(word) + "\"");
        }
        return *value;
    }

    int16_t coordinate(std::string_view word) const {
        // Parsed as int and then narrowed, so 40000 is refused instead of wrapping to -25536. The
        // end test refuses "12px", and from_chars takes "-5" but not "+5".
        int value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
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
    // The end must reach the last character, which refuses "1s"; isfinite refuses "inf", "nan" and
    // values too large for a double. "1e3" passes as 1000. A result is therefore finite and not
    // negative.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<KeyStroke> timelineKey(std::string_view name) {
    // A single character stands for itself, case kept and scan code 0, before the table is asked:
    // "a" and "A" differ, and "1" is the digit.
    if (name.size() == 1) {
        return KeyStroke{static_cast<uint8_t>(name[0]), 0};
    }
    // The names are in capitals and match in either case.
    const std::string capitals = asciiUpperCase(name);
    if (const std::optional<PcKey> key = findPcKey(capitals)) {
        return KeyStroke{key->ascii, key->scanCode};
    }
    return std::nullopt;
}

std::optional<TimelineCommand> parseTimelineLine(std::string_view line, std::string_view fileName,
                                                 int lineNumber) {
    return LineParser(line, fileName, lineNumber).parse();
}

namespace {

void putBytes(std::string& bytes, const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
}

// Copies the value's bytes in the machine's own order and size, so the store suits use within the
// process. T must be trivially copyable, and each put in Timeline::add() needs a get of the same
// type at the same place in Timeline::next().
template <typename T>
void put(std::string& bytes, T value) {
    putBytes(bytes, &value, sizeof value);
}

// memcpy is used because the value may lie at an offset not aligned for T. No bounds are checked:
// offset must stand where add() put a T.
template <typename T>
T get(const std::string& bytes, std::size_t& offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    offset += sizeof value;
    return value;
}

std::string getText(const std::string& bytes, std::size_t& offset) {
    const auto size = get<uint32_t>(bytes, offset);
    std::string text = bytes.substr(offset, size);
    offset += size;
    return text;
}

// The tag byte's flag of a superseded dump.
constexpr uint8_t kSuperseded = 0x80;

bool isDump(TimelineAction action) {
    return action == TimelineAction::State || action == TimelineAction::Frame ||
           action == TimelineAction::Png;
}

}  // namespace

// Appends one tag byte and the command's fields, packed without padding: with a double of 8 bytes
// a wait takes 9, a move 5, a key 3, and "type hello" takes 1 + 4 + 5 = 10. movedSinceDump_
// records whether virtual time can have passed since the last dump, which decides whether that
// dump is superseded.
void Timeline::add(const TimelineCommand& command) {
    const std::size_t start = bytes_.size();
    put(bytes_, static_cast<uint8_t>(command.action));
    switch (command.action) {
        case TimelineAction::Wait:
            put(bytes_, command.seconds);
            movedSinceDump_ |= command.seconds > 0;
            break;
        case TimelineAction::Move:
            put(bytes_, command.x);
            put(bytes_, command.y);
            break;
        case TimelineAction::Press:
        case TimelineAction::Release:
            put(bytes_, static_cast<uint8_t>(command.button));
            break;
        case TimelineAction::Click:
            put(bytes_, static_cast<uint8_t>(command.button));
            put(bytes_, command.x);
            put(bytes_, command.y);
            movedSinceDump_ = true;
            break;
        case TimelineAction::Key:
            put(bytes_, command.keys.front().code);
            put(bytes_, command.keys.front().scanCode);
            break;
        case TimelineAction::Type:
            // The keys of "type" are the text's characters.
            put(bytes_, static_cast<uint32_t>(command.keys.size()));
            for (const KeyStroke& key : command.keys) {
                // Only the code is stored; next() gives each typed key scan code 0 again, as the
                // parser did.
                put(bytes_, key.code);
            }
            movedSinceDump_ = true;
            break;
        case TimelineAction::State:
        case TimelineAction::Frame:
        case TimelineAction::Png:
            put(bytes_, static_cast<uint32_t>(command.lineNumber));
            put(bytes_, static_cast<uint32_t>(command.path.size()));
            putBytes(bytes_, command.path.data(), command.path.size());
            // The last dump went to the same path at the same virtual time, so this one would
            // replace its file at once. For "png a", "move 5 5", "png a" the first gets the flag;
            // with "wait 1" between them neither does. Only the directly preceding dump is
            // compared, so a "png b" in between keeps the first as well.
            if (lastDump_ && !movedSinceDump_ && lastDumpPath_ == command.path) {
                // The flag goes into bytes already written, reached by index because appending may
                // have moved the string's storage.
                bytes_[*lastDump_] = static_cast<char>(bytes_[*lastDump_] | kSuperseded);
            }
            lastDump_ = start;
            lastDumpPath_ = command.path;
            movedSinceDump_ = false;
            break;
    }
}

// The position belongs to the caller, so several walks over one timeline can go on independently.
// It must be 0 or a value left by an earlier call, since another would take data for a tag. At the
// end superseded is left untouched.
std::optional<TimelineCommand> Timeline::next(std::size_t& offset, bool* superseded) const {
    if (offset >= bytes_.size()) {
        return std::nullopt;
    }
    const auto tag = get<uint8_t>(bytes_, offset);
    TimelineCommand command;
    command.action = static_cast<TimelineAction>(tag & ~kSuperseded);
    if (superseded != nullptr) {
        *superseded = (tag & kSuperseded) != 0;
    }
    switch (command.action) {
        case TimelineAction::Wait:
            command.seconds = get<double>(bytes_, offset);
            break;
        case TimelineAction::Move:
            command.x = get<int16_t>(bytes_, offset);
            command.y = get<int16_t>(bytes_, offset);
            break;
        case TimelineAction::Press:
        case TimelineAction::Release:
            command.button = static_cast<MouseButton>(get<uint8_t>(bytes_, offset));
            break;
        case TimelineAction::Click:
            command.button = static_cast<MouseButton>(get<uint8_t>(bytes_, offset));
            command.x = get<int16_t>(bytes_, offset);
            command.y = get<int16_t>(bytes_, offset);
            break;
        case TimelineAction::Key: {
            KeyStroke key;
            key.code = get<uint8_t>(bytes_, offset);
            key.scanCode = get<uint8_t>(bytes_, offset);
            command.keys.push_back(key);
            break;
        }
        case TimelineAction::Type:
            for (char c : getText(bytes_, offset)) {
                command.keys.push_back(KeyStroke{static_cast<uint8_t>(c), 0});
            }
            break;
        case TimelineAction::State:
        case TimelineAction::Frame:
        case TimelineAction::Png:
            command.lineNumber = static_cast<int>(get<uint32_t>(bytes_, offset));
            command.path = getText(bytes_, offset);
            break;
    }
    return command;
}

std::vector<TimelineCommand> Timeline::commands() const {
    std::vector<TimelineCommand> list;
    std::size_t offset = 0;
    while (auto command = next(offset)) {
        list.push_back(std::move(*command));
    }
    return list;
}

Timeline parseTimeline(std::istream& in, std::string_view fileName) {
    Timeline timeline;
    // Room for the longest line, its line end and one byte more, which tells a longer line.
    std::vector<char> buffer(kLongestTimelineLine + 2);
    int lineNumber = 0;
    for (;;) {
        // getline stores at most kLongestTimelineLine + 1 characters and sets failbit when the
        // line goes on. gcount also counts the line end it took, so a blank line gives 1, and 0
        // together with eof means that nothing was left.
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            throw TimelineError(std::string(fileName) + ": cannot be read");
        }
        if (count == 0 && in.eof()) {
            break;
        }
        ++lineNumber;
        // The line end is counted when it was taken.
        const std::size_t length = in.eof() || in.fail() ? count : count - 1;
        // Two tests are needed for the limit L: a line of L + 2 bytes or more fails in getline,
        // while one of exactly L + 1 still fits the buffer and is caught by its length below.
        if (in.fail() && !in.eof()) {
            throw TimelineError(std::string(fileName) + ":" + std::to_string(lineNumber) +
                                ": the line is longer than " +
                                std::to_string(kLongestTimelineLine) + " bytes");
        }
        if (length > kLongestTimelineLine) {
            throw TimelineError(std::string(fileName) + ":" + std::to_string(lineNumber) +
                                ": the line is longer than " +
                                std::to_string(kLongestTimelineLine) + " bytes");
        }
        if (auto command =
                parseTimelineLine(std::string_view(buffer.data(), length), fileName, lineNumber)) {
            timeline.add(*command);
        }
        if (in.eof()) {
            break;
        }
    }
    return timeline;
}

TimelinePlayer::TimelinePlayer(Timeline timeline, TimelineDumps dumps, double typeIntervalSeconds)
    : timeline_(std::move(timeline)),
      dumps_(std::move(dumps)),
      typeIntervalSeconds_(typeIntervalSeconds) {
    // The end: the clock as the play leaves it, the same sums in the same order.
    std::size_t offset = 0;
    // A dry walk with a local offset, so offset_ still stands at the start for the play. Adding
    // key by key rather than multiplying keeps rounding and the cap the same as in stepItem().
    // With a type interval of 0.05, "wait 2" and "type abc" end at 2.15.
    while (auto command = timeline_.next(offset)) {
        switch (command->action) {
            case TimelineAction::Wait:
                later(command->seconds);
                break;
            case TimelineAction::Click:
                later(kTimelineStepSeconds);
                break;
            case TimelineAction::Type:
                for (std::size_t i = 0; i < command->keys.size(); ++i) {
                    later(typeIntervalSeconds_);
                }
                break;
            default:
                break;
        }
    }
    end_ = at_;
    // The clock must be back at 0 before prepare(), which takes the first item's time from at_.
    at_ = 0;
    prepare();
}

void TimelinePlayer::later(double seconds) {
    at_ = std::min(at_ + seconds, kLatestTimelineSeconds);
}

// When this returns, nextAt_ and next_ already describe the following item, so the time of the
// returned one must be read before the call.
ScheduledItem TimelinePlayer::take() {
    ScheduledItem item = std::move(next_);
    // A moved-from item may still hold an old event or action, and prepare() sets only one of the
    // two.
    next_ = ScheduledItem{};
    ++step_;
    prepare();
    return item;
}

// Loops because some commands give no item: a wait only moves the clock, and a superseded dump is
// passed over. step_ starts over with each command, and once the timeline is used up the time is
// infinity, which no clock reaches.
void TimelinePlayer::prepare() {
    for (;;) {
        if (current_ && stepItem()) {
            nextAt_ = at_;
            return;
        }
        current_ = timeline_.next(offset_, &currentSuperseded_);
        step_ = 0;
        if (!current_) {
            nextAt_ = std::numeric_limits<double>::infinity();
            return;
        }
    }
}

InputEvent* TimelinePlayer::input(InputKind kind, KeyPacing pacing) {
    InputEvent event;
    event.kind = kind;
    next_.event = event;
    next_.pacing = pacing;
    return &*next_.event;
}

// Puts part step_ of the current command into next_ and moves at_ to its time; false means the
// command has no parts left and prepare() goes on to the next. Each later() here must have its
// match in the constructor, or end_ would no longer agree with the play.
bool TimelinePlayer::stepItem() {
    const TimelineCommand& command = *current_;
    switch (command.action) {
        case TimelineAction::Wait:
            if (step_ == 0) {
                later(command.seconds);
            }
            return false;
        case TimelineAction::Move:
        case TimelineAction::Press:
        case TimelineAction::Release:
        case TimelineAction::Click:
            return stepMouse(command);
        case TimelineAction::Key:
            if (step_ == 0) {
                input(InputKind::Key)->key = command.keys.front();
                return true;
            }
            return false;
        case TimelineAction::Type:
            // Each key, and the interval after it.
            if (step_ > 0) {
                // For "ab" begun at 3 s with an interval of 0.05, step 0 gives a at 3.00, step 1
                // gives b at 3.05, and step 2 moves the clock to 3.10 and ends the command.
                later(typeIntervalSeconds_);
            }
            if (step_ < command.keys.size()) {
                input(InputKind::Key, KeyPacing::WaitForRoom)->key = command.keys[step_];
                return true;
            }
            return false;
        case TimelineAction::State:
        case TimelineAction::Frame:
        case TimelineAction::Png:
            return stepDump(command);
    }
    return false;
}

bool TimelinePlayer::stepMouse(const TimelineCommand& command) {
    if (command.action == TimelineAction::Press || command.action == TimelineAction::Release) {
        if (step_ == 0) {
            input(command.action == TimelineAction::Press ? InputKind::MouseButtonDown
                                                          : InputKind::MouseButtonUp)
                ->button = command.button;
            return true;
        }
        return false;
    }
    // A move, or the move a click begins with.
    if (step_ == 0) {
        InputEvent* event = input(InputKind::MouseMove);
        event->x = command.x;
        event->y = command.y;
        return true;
    }
    // A click begun at second T moves and presses at T and releases at T + kTimelineStepSeconds,
    // and the clock stays there for the next command. Step 3 finds nothing left.
    if (command.action == TimelineAction::Click && (step_ == 1 || step_ == 2)) {
        if (step_ == 2) {
            later(kTimelineStepSeconds);
        }
        input(step_ == 1 ? InputKind::MouseButtonDown : InputKind::MouseButtonUp)->button =
            command.button;
        return true;
    }
    return false;
}

bool TimelinePlayer::stepDump(const TimelineCommand& command) {
    const std::function<void(const TimelineCommand&)>& dump =
        command.action == TimelineAction::State   ? dumps_.state
        : command.action == TimelineAction::Frame ? dumps_.frame
                                                  : dumps_.png;
    if (step_ == 0 && dump && !currentSuperseded_) {
        // The command is captured by value because take() replaces current_ before the action can
        // run. The callback is captured by reference and lies in dumps_, so the player must live
        // until the action has run.
        next_.action = [&dump, command] { dump(command); };
        return true;
    }
    return false;
}

void TimelinePlayer::forEachDumpLeft(
    const std::function<void(const TimelineCommand&)>& visit) const {
    // A current_ dump with step_ 0 is prepared but not yet taken, so it still counts. offset_
    // already stands behind it, so the walk below does not visit it twice.
    if (current_ && isDump(current_->action) && step_ == 0 && !currentSuperseded_) {
        visit(*current_);
    }
    std::size_t offset = offset_;
    bool superseded = false;
    while (auto command = timeline_.next(offset, &superseded)) {
        if (isDump(command->action) && !superseded) {
            visit(*command);
        }
    }
}

double scheduleTimeline(Timeline timeline, HeadlessHost& host, const TimelineDumps& dumps,
                        double typeIntervalSeconds) {
    auto player = std::make_unique<TimelinePlayer>(std::move(timeline), dumps, typeIntervalSeconds);
    // Read before the move, which leaves player null.
    const double end = player->endSeconds();
    host.setFeed(std::move(player));
    return end;
}

}  // namespace dovrin
