// The PC speaker: the beep, single tones and the music macro language. Every sound becomes a
// tone event handed to the host, with its start on the host's monotonic clock.
#pragma once

#include <span>
#include <string_view>

#include "platform/music_player.h"

namespace dovrin {

class Clock;
class Host;

// The speaker keeps one queue of notes: each note starts where the one before it (its silent
// part and rests included) ended, or now when the queue has run dry. Tones are handed to the
// host as soon as they are queued, so their start times may lie in the future; the host
// sounds each one at its start time.
class SoundDevice {
public:
    static constexpr double kTicksPerSecond = 18.2065;
    static constexpr double kLowestFrequencyHz = 37;  // below and above, a tone is a rest
    static constexpr double kHighestFrequencyHz = 32767;

    SoundDevice(Host& host, Clock& clock);

    // 800 Hz for a quarter of a second, starting now over anything still playing; does not
    // hold the shell up. Notes queued after it start once it has ended.
    void beep();
    // A tone of the frequency for a duration in clock ticks (18.2065 a second), queued like a
    // one-note music string in the player's current mode: in the foreground the call returns
    // when the tone starts (after the queue has played), in the background it returns at
    // once. Durations of 0 or less do nothing; durations above 65535 ticks are cut to 65535.
    void playTone(double frequencyHz, double durationTicks);
    // Plays a music string (notes, lengths, tempo, octaves, foreground and background). A
    // foreground string returns when its last note has started; a background one at once.
    void playMusic(std::string_view music);

    // The state the next music string starts from.
    const MusicState& musicState() const { return musicState_; }

private:
    // Puts the notes at the end of the queue and waits until the last foreground note of
    // them has started.
    void queueNotes(std::span<const MusicNote> notes);

    Host& host_;
    Clock& clock_;
    MusicState musicState_;
    double queueEndSeconds_ = 0;  // monotonic time at which the last queued note ends
};

}  // namespace dovrin
