// The timeline of a headless run: a text file of input and dump commands, one a line, read
// into a list and then laid out on the virtual clock one after another from second 0.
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
//   state FILE, frame FILE, png FILE   dumps at that moment
//
// A word that starts with "#" begins a comment that runs to the line end, except the
// argument of "key" and the text of "type", which are taken as they stand (so "key #" and
// "type a #1" type the "#").
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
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
// `fileName`:`lineNumber`.
std::optional<TimelineCommand> parseTimelineLine(std::string_view line, std::string_view fileName,
                                                 int lineNumber);

// Every line of a timeline file. Throws TimelineError at the first malformed line.
std::vector<TimelineCommand> parseTimeline(std::istream& in, std::string_view fileName);

// What the dump commands do when their moment comes; each is given a copy of its command
// (its path and line number).
struct TimelineDumps {
    std::function<void(const TimelineCommand&)> state;
    std::function<void(const TimelineCommand&)> frame;
    std::function<void(const TimelineCommand&)> png;
};

// Schedules the commands on the host from virtual second 0 and returns the time at which the
// schedule ends (the end of the timeline). The keys of "type" follow each other at
// `typeIntervalSeconds`; a key of "type" that finds the 15-key type-ahead buffer full waits,
// with all input after it, until the shell has taken a key out (an "input" pauses 0.4 s
// after every key), so typed text is never lost. A "key" is dropped then, as on a PC.
double scheduleTimeline(const std::vector<TimelineCommand>& commands, HeadlessHost& host,
                        const TimelineDumps& dumps,
                        double typeIntervalSeconds = kTimelineStepSeconds);

}  // namespace dovrin
