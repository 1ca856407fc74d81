// The PC speaker's sound for both hosts: the tones the shell sounded, on the host's
// monotonic clock, rendered as a band-limited square wave. Each edge of the square is smoothed
// by a two-sample polynomial step (PolyBLEP), so high notes do not alias into a whine, and the
// level ramps over 2 ms wherever sound starts or stops, so neither a note's start nor a gap
// between notes clicks. Notes that follow each other without a gap join without a ramp and
// with the wave's phase carried on.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/host.h"

namespace dovrin {

class SquareWaveSynth {
public:
    static constexpr double kRampSeconds = 0.002;

    // volumePercent 0-100 is the wave's peak as a share of the 16-bit full scale; no sample
    // ever goes beyond it.
    SquareWaveSynth(int sampleRateHz, int volumePercent);

    // Adds a tone; tones are kept in the order of their start times.
    void addTone(const ToneEvent& tone);
    // Drops every tone, as when the speaker is switched off.
    void clear();
    // Cuts the tones at the host second: the one sounding then ends there, later ones go.
    void stopFrom(double seconds);
    bool idle() const { return tones_.empty() && level_ == 0; }

    // Fills `count` samples, the first at host second `firstSampleSeconds` and the rest a
    // sample period apart. A tone sounds over the samples whose times fall in
    // [start, start + duration); the parts of tones that already lie in the past are dropped.
    void render(int16_t* samples, int count, double firstSampleSeconds);

    int16_t peakSample() const { return peak_; }

private:
    // The next sample of the wave at the given frequency, in [-1, 1].
    double nextWaveValue(double frequencyHz);

    int sampleRateHz_;
    int16_t peak_;  // the largest sample value the volume allows
    std::deque<ToneEvent> tones_;
    double phase_ = 0;            // position in the wave's period, [0, 1); 0 is a rising edge
    double level_ = 0;            // the ramped loudness, 0-1
    double waveFrequencyHz_ = 0;  // the sounding note's, kept while the level ramps down
};

}  // namespace dovrin
