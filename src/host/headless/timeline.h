// The timeline of a headless run: a text file of input and dump commands, one a line, read
// into a compact list and then played on the virtual clock one after another from second 0,
// each command handed to the host only when the clock comes to it.
//
// Command words, buttons and key names match in any case.
//
//   wait S                  let the shell run S virtual seconds
//   move X Y                pointer to screen pixel X, Y
//   press left|right        button down
//   release left|right      button up
//   click left|right X Y    move, press, 0.05 s, release
//   key K                   one key: a single character, or ESC TAB ENTER BACKSPACE SPACE UP
//                           DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL F1 ... F10
//   type TEXT               the rest of the line as keys, one every 0.05 s (or the interval
//                           given), each waiting for room in the type-ahead buffer
//   state FILE, frame FILE, png FILE   dumps at that moment, FILE relative and without ".."
//
// A line holds at most kLongestTimelineLine bytes.
//
// A word that starts with "#" begins a comment that runs to the line end, except the
// argument of "key" and the text of "type", which are taken as they stand (so "key #" and
// "type a #1" type the "#").
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"

namespace dovrin {

enum class TimelineAction { Wait, Move, Press, Release, Click, Key, Type, State, Frame, Png };

struct TimelineCommand {
    TimelineAction action = TimelineAction::Wait;
    int lineNumber = 0;
    double seconds = 0;  // for Wait
    int16_t x = 0;       // for Move and Click
    int16_t y = 0;
    MouseButton button = MouseButton::Left;  // for Press, Release and Click
    std::vector<KeyStroke> keys;             // for Key the one key, for Type one a character
    std::string path;                        // for the dumps
};

// A malformed timeline line; the message names the file and the line number.
class TimelineError : public std::runtime_error {
public:
    explicit TimelineError(const std::string& message) : std::runtime_error(message) {}
};

// The longest line a timeline may hold, in bytes, without its line end.
constexpr std::size_t kLongestTimelineLine = 64 * 1024;

// The seconds between a click's press and release, and between the keys of "type".
constexpr double kTimelineStepSeconds = 0.05;
// The timeline's clock goes no further than this (about 32 million years): later moments are
// put there, so that no sum of waits overflows.
constexpr double kLatestTimelineSeconds = 1e15;

// A number of seconds as timelines and the command line write them: a finite decimal number,
// 0 or more, and nothing after it; nullopt for anything else, the empty text included.
std::optional<double> parseSeconds(std::string_view text);

// The key a "key" argument names, if any.
std::optional<KeyStroke> timelineKey(std::string_view name);

// One line; nullopt for a blank or comment line. Throws TimelineError naming
// `fileName`:`lineNumber`. A dump's file must be a relative path without "..", so that it lands
// beneath the dump folder.
std::optional<TimelineCommand> parseTimelineLine(std::string_view line, std::string_view fileName,
                                                 int lineNumber);

// A timeline's commands, kept compactly: a few bytes a command (a "type" its text, a dump its
// line number and file name). A dump that another dump of the same file follows at the same
// moment is marked as superseded: the later one writes the same picture or state over it.
class Timeline {
public:
    void add(const TimelineCommand& command);
    // The command at `offset`, which then moves to the next one; nullopt at the end. With
    // `superseded` also whether a dump is superseded.
    std::optional<TimelineCommand> next(std::size_t& offset, bool* superseded = nullptr) const;
    // Every command, for a look at small timelines.
    std::vector<TimelineCommand> commands() const;
    std::size_t sizeBytes() const { return bytes_.size(); }

private:
    std::string bytes_;
    // The last dump and whether the clock may have moved on since it, for the superseding.
    std::optional<std::size_t> lastDump_;
    std::string lastDumpPath_;
    bool movedSinceDump_ = false;
};

// Every line of a timeline file. Throws TimelineError at the first malformed or over-long
// line.
Timeline parseTimeline(std::istream& in, std::string_view fileName);

// What the dump commands do when their moment comes; each is given a copy of its command
// (its path and line number).
struct TimelineDumps {
    std::function<void(const TimelineCommand&)> state;
    std::function<void(const TimelineCommand&)> frame;
    std::function<void(const TimelineCommand&)> png;
};

// Plays a timeline to the host from virtual second 0, one input or dump at a time as the
// clock comes to it (so a long timeline holds only what is due). The keys of "type" follow
// each other at `typeIntervalSeconds`; a key of "type" that finds the 15-key type-ahead buffer
// full waits, with all input after it, until the shell has taken a key out (an "input" pauses
// 0.4 s after every key), so typed text is never lost. A "key" is dropped then, as on a PC.
class TimelinePlayer : public ScheduleFeed {
public:
    TimelinePlayer(Timeline timeline, TimelineDumps dumps,
                   double typeIntervalSeconds = kTimelineStepSeconds);

    double nextSeconds() const override { return nextAt_; }
    ScheduledItem take() override;
    // When the timeline ends: the time of its last command.
    double endSeconds() const { return end_; }
    // The dumps the play has not come to, in file order.
    void forEachDumpLeft(const std::function<void(const TimelineCommand&)>& visit) const;

private:
    // Moves on to the next item to hand out, through waits; nextAt_ is infinity at the end.
    void prepare();
    // The current command's item for step_, or false when the command is done.
    bool stepItem();
    // The item of a mouse command (move, press, release, click) for step_, or false when done.
    bool stepMouse(const TimelineCommand& command);
    // The item of a dump command, or false when it is done, has no writer or was superseded.
    bool stepDump(const TimelineCommand& command);
    // Makes the next item an input event of that kind, and returns the event to fill in.
    InputEvent* input(InputKind kind, KeyPacing pacing = KeyPacing::DropWhenFull);
    void later(double seconds);

    Timeline timeline_;
    TimelineDumps dumps_;
    double typeIntervalSeconds_;
    double end_ = 0;
    std::size_t offset_ = 0;  // of the command after the current one
    std::optional<TimelineCommand> current_;
    bool currentSuperseded_ = false;
    std::size_t step_ = 0;  // the current command's next item
    double at_ = 0;
    ScheduledItem next_;
    double nextAt_ = 0;
};

// Plays the timeline on the host (TimelinePlayer) and returns the time at which it ends.
double scheduleTimeline(Timeline timeline, HeadlessHost& host, const TimelineDumps& dumps,
                        double typeIntervalSeconds = kTimelineStepSeconds);

}  // namespace dovrin
