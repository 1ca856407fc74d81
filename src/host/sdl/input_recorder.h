// A session's input written as a headless timeline (see host/headless/timeline.h), so that
// the session can be replayed by dovrin-headless --events: a "wait" with the real seconds
// since the previous event, then the event as "move X Y", "press left", "release right" or
// "key K".
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "machine/host.h"

namespace dovrin {

// The timeline's name of a key: the character itself for a printable ASCII character other
// than the blank, else ESC, TAB, ENTER, BACKSPACE, SPACE, UP ... F10; nullopt for a key the
// timeline cannot name.
std::optional<std::string> timelineKeyName(const KeyStroke& key);

// The timeline line of one event, without the line end; nullopt for a key without a name.
std::optional<std::string> timelineLine(const InputEvent& event);

class InputRecorder {
public:
    explicit InputRecorder(std::ostream& out) : out_(out) {}

    // The event at host second `seconds`; events come in time order.
    void record(double seconds, const InputEvent& event);
    // The session ended at `seconds`: a last wait, so a replay runs as long.
    void finish(double seconds);

private:
    void waitUntil(double seconds);

    std::ostream& out_;
    double writtenSeconds_ = 0;  // the time the timeline has reached
};

}  // namespace dovrin
