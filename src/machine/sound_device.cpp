// The speaker's queue: music strings and tones become tone events at consecutive start times,
// and foreground sounds wait for their turn through the clock.
#include "machine/sound_device.h"

#include <algorithm>
#include <optional>

#include "machine/clock.h"
#include "machine/host.h"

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
    heldEndSeconds_ = std::max(heldEndSeconds_, now + kBeepSeconds);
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

std::optional<double> SoundDevice::roomForNotesAtSeconds(std::size_t notes) const {
    // Without notes to queue the clock is not read: foreground sounds cost no extra poll.
    if (notes == 0) {
        return std::nullopt;
    }
    const double now = clock_.monotonicSeconds();
    // The notes still waiting are the last ones of the list; with n to be added, room
    // comes once all but kQueuedNotes - n of them have started.
    const auto firstWaiting = std::upper_bound(queuedStarts_.begin(), queuedStarts_.end(), now);
    const auto waiting = static_cast<std::size_t>(queuedStarts_.end() - firstWaiting);
    const std::size_t room = kQueuedNotes - std::min(notes, kQueuedNotes);
    if (waiting <= room) {
        return std::nullopt;
    }
    return *(firstWaiting + static_cast<std::ptrdiff_t>(waiting - room - 1));
}

namespace {

// The notes that a parsed string adds to the queue without holding the caller up: all of them
// once any plays in the background, else none.
std::size_t backgroundNotes(const ParsedMusic& parsed) {
    const bool inBackground =
        std::any_of(parsed.notes.begin(), parsed.notes.end(),
                    [](const MusicNote& note) { return note.mode == MusicMode::Background; });
    return inBackground ? parsed.notes.size() : 0;
}

}  // namespace

std::optional<double> SoundDevice::roomAtSeconds(std::string_view music) const {
    MusicState state = musicState_;
    return roomForNotesAtSeconds(backgroundNotes(parseMusic(music, state)));
}

std::optional<double> SoundDevice::playMusicWhenRoom(std::string_view music) {
    MusicState state = musicState_;
    const ParsedMusic parsed = parseMusic(music, state);
    if (const std::optional<double> room = roomForNotesAtSeconds(backgroundNotes(parsed))) {
        return room;
    }
    musicState_ = state;
    queueNotes(parsed.notes);
    return std::nullopt;
}

std::optional<double> SoundDevice::roomForToneAtSeconds() const {
    return roomForNotesAtSeconds(musicState_.mode == MusicMode::Background ? 1 : 0);
}

void SoundDevice::silence() {
    // The sound the caller was held up for (a beep, a foreground note that has started) ends
    // as it would; only what plays on its own is cut.
    const double from = std::max(clock_.monotonicSeconds(), heldEndSeconds_);
    if (queueEndSeconds_ > from) {
        host_.stopTones(from);
    }
    queueEndSeconds_ = std::min(queueEndSeconds_, from);
    queuedStarts_.clear();
}

void SoundDevice::playMusic(std::string_view music) {
    const ParsedMusic parsed = parseMusic(music, musicState_);
    queueNotes(parsed.notes);
}

void SoundDevice::queueNotes(std::span<const MusicNote> notes) {
    if (notes.empty()) {
        return;
    }
    const double now = clock_.monotonicSeconds();
    while (!queuedStarts_.empty() && queuedStarts_.front() <= now) {
        queuedStarts_.pop_front();
    }
    double start = std::max(now, queueEndSeconds_);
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
            heldEndSeconds_ = start + note.soundingSeconds + note.silentSeconds;
        }
        queuedStarts_.push_back(start);
        start += note.soundingSeconds + note.silentSeconds;
    }
    queueEndSeconds_ = start;
    if (lastForegroundStart) {
        clock_.statementWaitUntil(*lastForegroundStart);
    }
}

}  // namespace dovrin
