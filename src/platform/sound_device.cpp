// The speaker's queue: music strings and tones become tone events at consecutive start times,
// and foreground sounds wait for their turn through the clock.
#include "platform/sound_device.h"

#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "platform/host.h"

namespace dovrin {

namespace {

constexpr double kBeepFrequencyHz = 800;
constexpr double kBeepSeconds = 0.25;
constexpr double kLongestToneTicks = 65535;  // the longest tone the speaker's timer counts

}  // namespace

SoundDevice::SoundDevice(Host& host, Clock& clock) : host_(host), clock_(clock) {}

void SoundDevice::beep() {
    const double now = clock_.monotonicSeconds();
    host_.playTone(ToneEvent{now, kBeepFrequencyHz, kBeepSeconds});
    queueEndSeconds_ = std::max(queueEndSeconds_, now + kBeepSeconds);
}

void SoundDevice::playTone(double frequencyHz, double durationTicks) {
    // The negated test also turns away NaN.
    if (!(durationTicks > 0)) {
        return;
    }
    MusicNote note;
    note.frequencyHz = frequencyHz;
    note.soundingSeconds = std::min(durationTicks, kLongestToneTicks) / kTicksPerSecond;
    note.mode = musicState_.mode;
    queueNotes(std::span<const MusicNote>(&note, 1));
}

void SoundDevice::playMusic(std::string_view music) {
    const ParsedMusic parsed = parseMusic(music, musicState_);
    queueNotes(parsed.notes);
}

void SoundDevice::queueNotes(std::span<const MusicNote> notes) {
    if (notes.empty()) {
        return;
    }
    double start = std::max(clock_.monotonicSeconds(), queueEndSeconds_);
    std::optional<double> lastForegroundStart;
    for (const MusicNote& note : notes) {
        // A pitch the speaker cannot sound (NaN included) is a rest of the same length.
        const bool audible = note.frequencyHz >= kLowestFrequencyHz &&
                             note.frequencyHz <= kHighestFrequencyHz && note.soundingSeconds > 0;
        if (audible) {
            host_.playTone(ToneEvent{start, note.frequencyHz, note.soundingSeconds});
        }
        if (note.mode == MusicMode::Foreground) {
            lastForegroundStart = start;
        }
        start += note.soundingSeconds + note.silentSeconds;
    }
    queueEndSeconds_ = start;
    if (lastForegroundStart) {
        clock_.statementWaitUntil(*lastForegroundStart);
    }
}

}  // namespace dovrin
