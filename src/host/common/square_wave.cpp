// Square-wave synthesis with PolyBLEP edges and ramped starts and ends.
#include "host/common/square_wave.h"

#include <algorithm>
#include <cmath>

namespace dovrin {

namespace {

// The two-sample polynomial correction of a unit step at phase 0 of a wave whose phase
// advances by `step` a sample; `t` is the phase, in [0, 1).
double polyBlep(double t, double step) {
    if (t < step) {
        const double u = t / step;
        return u + u - u * u - 1.0;
    }
    if (t > 1.0 - step) {
        const double u = (t - 1.0) / step;
        return u * u + u + u + 1.0;
    }
    return 0.0;
}

}  // namespace

SquareWaveSynth::SquareWaveSynth(int sampleRateHz, int volumePercent)
    : sampleRateHz_(std::max(sampleRateHz, 1)),
      peak_(static_cast<int16_t>(32767 * std::clamp(volumePercent, 0, 100) / 100)) {}

void SquareWaveSynth::addTone(const ToneEvent& tone) {
    if (!(tone.durationSeconds > 0) || !(tone.frequencyHz > 0) ||
        !std::isfinite(tone.startSeconds)) {
        return;
    }
    auto later = std::upper_bound(
        tones_.begin(), tones_.end(), tone,
        [](const ToneEvent& a, const ToneEvent& b) { return a.startSeconds < b.startSeconds; });
    tones_.insert(later, tone);
}

void SquareWaveSynth::clear() {
    tones_.clear();
}

void SquareWaveSynth::stopFrom(double seconds) {
    std::erase_if(tones_,
                  [seconds](const ToneEvent& tone) { return tone.startSeconds >= seconds; });
    for (ToneEvent& tone : tones_) {
        tone.durationSeconds = std::min(tone.durationSeconds, seconds - tone.startSeconds);
    }
}

double SquareWaveSynth::nextWaveValue(double frequencyHz) {
    const double step = frequencyHz / sampleRateHz_;
    // At the Nyquist frequency and above a square has no samples left for its halves; such
    // notes are beyond hearing, so they are silent rather than aliased down.
    if (step >= 0.5) {
        return 0.0;
    }
    double value = phase_ < 0.5 ? 1.0 : -1.0;
    value += polyBlep(phase_, step);
    value -= polyBlep(std::fmod(phase_ + 0.5, 1.0), step);
    phase_ += step;
    if (phase_ >= 1.0) {
        phase_ -= 1.0;
    }
    return std::clamp(value, -1.0, 1.0);
}

void SquareWaveSynth::render(int16_t* samples, int count, double firstSampleSeconds) {
    const double period = 1.0 / sampleRateHz_;
    const double rampStep = 1.0 / (kRampSeconds * sampleRateHz_);
    for (int i = 0; i < count; ++i) {
        const double now = firstSampleSeconds + i * period;
        // Of the tones that have started, the latest one sounds (a beep goes over a
        // note still playing); the ended ones go.
        double soundingHz = 0;  // 0: silence
        for (auto tone = tones_.begin(); tone != tones_.end() && tone->startSeconds <= now;) {
            if (tone->startSeconds + tone->durationSeconds <= now) {
                tone = tones_.erase(tone);
            } else {
                soundingHz = tone->frequencyHz;
                ++tone;
            }
        }
        if (soundingHz > 0) {
            waveFrequencyHz_ = soundingHz;
            if (level_ == 0) {
                phase_ = 0;  // a new sound starts on a rising edge
            }
            level_ = std::min(1.0, level_ + rampStep);
        } else {
            level_ = std::max(0.0, level_ - rampStep);
        }
        // While the level ramps down the last note's wave goes on under it.
        const double value = level_ > 0 ? nextWaveValue(waveFrequencyHz_) * level_ : 0.0;
        samples[i] = static_cast<int16_t>(std::lround(value * peak_));
    }
}

}  // namespace dovrin
