// The PC speaker: the beep, single tones and the music macro language. Every sound becomes a
// tone event handed to the host, with its start on the host's monotonic clock.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

#include "machine/music_player.h"

namespace dovrin {

class Clock;
class Host;

// The speaker keeps one queue of notes: each note starts where the one before it (its silent
// part and rests included) ended, or now when the queue has run dry. Tones are handed to the
// host as soon as they are queued, so their start times may lie in the future; the host
// sounds each one at its start time. As on the PC, at most kQueuedNotes notes wait in the
// queue for their turn: a background sound that finds no room must wait (roomAtSeconds) before
// it is played, so a script that plays in a loop never gets further ahead than that.
class SoundDevice {
public:
    static constexpr std::size_t kQueuedNotes = 32;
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

    // While the queue has no room for what the music string, or a tone of the current mode,
    // would add to it, the monotonic time from which it has; empty when it can be played at
    // once. Sounds that hold the caller up (foreground ones) never need room, and a string of
    // more notes than the queue holds waits until the queue is empty.
    std::optional<double> roomAtSeconds(std::string_view music) const;
    // playMusic when the queue has room for the string; otherwise nothing is played and the
    // result is the time roomAtSeconds gives. The string is read once for both.
    std::optional<double> playMusicWhenRoom(std::string_view music);
    std::optional<double> roomForToneAtSeconds() const;
    // Stops the speaker: the queued notes are dropped, and the sounding one is cut unless it
    // is a beep or a foreground note, which end as they would.
    void silence();

    // The state the next music string starts from.
    const MusicState& musicState() const { return musicState_; }

private:
    // Puts the notes at the end of the queue and waits until the last foreground note of
    // them has started.
    void queueNotes(std::span<const MusicNote> notes);
    // When the queue has room for `notes` more background notes; see roomAtSeconds.
    std::optional<double> roomForNotesAtSeconds(std::size_t notes) const;

    Host& host_;
    Clock& clock_;
    MusicState musicState_;
    double queueEndSeconds_ = 0;  // monotonic time at which the last queued note ends
    // The start times of the queued notes, in order, for the bound; notes that have started are
    // dropped from the front as they are seen.
    std::deque<double> queuedStarts_;
    double heldEndSeconds_ = 0;  // when the latest beep or foreground note ends
};

}  // namespace dovrin
