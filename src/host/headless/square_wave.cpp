// The band-limited square wave of the speaker.
#include "host/headless/square_wave.h"

#include <cmath>
#include <numbers>

namespace dovrin {

int16_t squareWaveSample(double frequencyHz, double seconds, uint32_t sampleRateHz) {
    if (!(frequencyHz > 0) || !std::isfinite(frequencyHz)) {
        return 0;
    }
    const double nyquistHz = sampleRateHz / 2.0;
    // The Fourier series of a square wave: 4/pi times sin(k w t) / k over the odd k. Forty
    // terms reach past hearing for every tone above 250 Hz and keep low tones cheap.
    double sum = 0;
    for (int k = 1; k * frequencyHz < nyquistHz && k < 80; k += 2) {
        sum += std::sin(2 * std::numbers::pi * k * frequencyHz * seconds) / k;
    }
    return static_cast<int16_t>(std::lround(kSquareWaveAmplitude * 4 / std::numbers::pi * sum));
}

}  // namespace dovrin
