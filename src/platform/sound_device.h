// The PC speaker: the beep, single tones and the music macro language. Every sound becomes a
// tone event handed to the host, with its start on the host's monotonic clock.
#pragma once

#include <string_view>

namespace dovrin {

class Clock;
class Host;

class SoundDevice {
public:
    SoundDevice(Host& host, Clock& clock);

    // 800 Hz for a quarter of a second; does not hold the shell up.
    void beep();
    // A tone of the frequency for a duration in clock ticks (18.2065 a second), queued like
    // a note.
    void playTone(double frequencyHz, double durationTicks);
    // Plays a music string (notes, lengths, tempo, octaves, foreground and background).
    void playMusic(std::string_view music);

private:
    Host& host_;
    Clock& clock_;
};

}  // namespace dovrin
