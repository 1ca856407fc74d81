// The speaker's sound as samples: a square wave built from its odd harmonics below half the
// sample rate, so that it does not alias into whistles at high pitches.
#pragma once

#include <cstdint>

namespace dovrin {

constexpr uint32_t kWavSampleRateHz = 44100;
// A quarter of the 16-bit range, so that the ripple of the harmonics never clips.
constexpr double kSquareWaveAmplitude = 8192;

// The sample `seconds` after the tone's start, of a wave that begins rising at second 0:
// near +amplitude in the first half of every period, near -amplitude in the second.
int16_t squareWaveSample(double frequencyHz, double seconds, uint32_t sampleRateHz);

}  // namespace dovrin
