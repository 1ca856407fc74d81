// The speaker's square wave: its pitch, its level, its edges and how notes meet.
#include "host/common/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dovrin {
namespace {

constexpr int kRate = 48000;

std::vector<int16_t> renderSeconds(SquareWaveSynth& synth, double seconds) {
    std::vector<int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    // In buffers of 512, as the audio device asks for them.
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        const int count = static_cast<int>(std::min<std::size_t>(512, samples.size() - at));
        synth.render(samples.data() + at, count, static_cast<double>(at) / kRate);
    }
    return samples;
}

// Sign changes per second over [from, to) seconds, halved: the frequency.
double frequencyBetween(const std::vector<int16_t>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(from * kRate);
    const auto last = static_cast<std::size_t>(to * kRate);
    int changes = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if ((samples[i] >= 0) != (samples[i - 1] >= 0)) {
            ++changes;
        }
    }
    return changes / 2.0 / (to - from);
}

// The amplitude of one frequency in the samples (Goertzel), as a share of full scale.
double amplitudeAt(const std::vector<int16_t>& samples, double frequencyHz) {
    const double w = 2 * M_PI * frequencyHz / kRate;
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        re += samples[i] * std::cos(w * static_cast<double>(i));
        im += samples[i] * std::sin(w * static_cast<double>(i));
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size()) / 32767;
}

TEST(SquareWaveTest, PitchAndLevelFollowTheToneAndTheVolume) {
    struct Case {
        double frequencyHz;
        int volumePercent;
    };
    for (const Case& c : {Case{37, 30}, Case{440, 30}, Case{800, 100}, Case{1000, 50},
                          Case{5000, 30}, Case{15000, 100}}) {
        SquareWaveSynth synth(kRate, c.volumePercent);
        synth.addTone({0.0, c.frequencyHz, 1.0});
        const std::vector<int16_t> samples = renderSeconds(synth, 1.2);
        const int peak = 32767 * c.volumePercent / 100;
        int loudest = 0;
        int atPeak = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRate); ++i) {
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
            atPeak += std::abs(samples[i]) >= peak - 1 ? 1 : 0;
        }
        EXPECT_LE(loudest, peak) << c.frequencyHz;
        EXPECT_NEAR(frequencyBetween(samples, 0.1, 0.9), c.frequencyHz, c.frequencyHz * 0.01 + 2)
            << c.frequencyHz;
        if (c.frequencyHz < 2000) {
            EXPECT_GT(atPeak, kRate * 9 / 10) << "a square stays at its peak between edges";
        }
        for (std::size_t i = static_cast<std::size_t>(1.01 * kRate); i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], 0) << "silence after the tone";
        }
    }
}

TEST(SquareWaveTest, HighNotesDoNotAliasIntoLowWhines) {
    // A plain square of 7 kHz at 48 kHz folds its 7th harmonic down to 1 kHz at 1/7 of the
    // fundamental; the smoothed edges keep that fold far below.
    SquareWaveSynth synth(kRate, 100);
    synth.addTone({0.0, 7000, 1.0});
    std::vector<int16_t> samples = renderSeconds(synth, 1.0);
    samples.erase(samples.begin(), samples.begin() + kRate / 10);
    samples.resize(kRate * 8 / 10);
    const double fundamental = amplitudeAt(samples, 7000);
    EXPECT_GT(fundamental, 1.0);
    EXPECT_LT(amplitudeAt(samples, 1000), fundamental * 0.03);
}

TEST(SquareWaveTest, SoundStartsAndStopsWithoutClicks) {
    SquareWaveSynth synth(kRate, 100);
    synth.addTone({0.1, 1000, 0.1});
    const std::vector<int16_t> samples = renderSeconds(synth, 0.3);
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    // The first and last half millisecond stay under half the peak: the level ramps.
    for (std::size_t i = at(0.1); i < at(0.1005); ++i) {
        EXPECT_LT(std::abs(samples[i]), 16384) << i;
    }
    for (std::size_t i = at(0.2015); i < at(0.2020); ++i) {
        EXPECT_LT(std::abs(samples[i]), 16384) << i;
    }
    EXPECT_EQ(samples[at(0.21)], 0);
}

TEST(SquareWaveTest, NotesThatFollowEachOtherJoinWithoutADip) {
    SquareWaveSynth synth(kRate, 100);
    synth.addTone({0.0, 440, 0.5});
    synth.addTone({0.5, 660, 0.5});
    const std::vector<int16_t> samples = renderSeconds(synth, 1.0);
    // Around the join only the edges pass below half the peak, never a ramp's worth.
    int low = 0;
    for (std::size_t i = kRate / 2 - 96; i < kRate / 2 + 96; ++i) {
        low += std::abs(samples[i]) < 16384 ? 1 : 0;
    }
    EXPECT_LE(low, 8);
    EXPECT_NEAR(frequencyBetween(samples, 0.05, 0.45), 440, 3);
    EXPECT_NEAR(frequencyBetween(samples, 0.55, 0.95), 660, 3);
}

TEST(SquareWaveTest, ALaterToneGoesOverOneStillPlayingAndLateOnesPlayTheirRest) {
    SquareWaveSynth synth(kRate, 100);
    synth.addTone({0.0, 440, 1.0});
    synth.addTone({0.2, 800, 0.25});  // a beep over the note
    const std::vector<int16_t> samples = renderSeconds(synth, 1.0);
    EXPECT_NEAR(frequencyBetween(samples, 0.0, 0.19), 440, 10);
    EXPECT_NEAR(frequencyBetween(samples, 0.21, 0.44), 800, 10);
    EXPECT_NEAR(frequencyBetween(samples, 0.46, 0.99), 440, 5);

    SquareWaveSynth late(kRate, 100);
    late.addTone({-0.5, 300, 0.6});  // arrived late: only its last 0.1 s are left
    const std::vector<int16_t> rest = renderSeconds(late, 0.2);
    EXPECT_NEAR(frequencyBetween(rest, 0.0, 0.1), 300, 15);
    EXPECT_EQ(rest[static_cast<std::size_t>(0.11 * kRate)], 0);
}

TEST(SquareWaveTest, UnusableTonesAreIgnored) {
    SquareWaveSynth synth(kRate, 100);
    synth.addTone({0.0, 0, 1.0});
    synth.addTone({0.0, 440, 0});
    synth.addTone({0.0, 440, -1});
    synth.addTone({NAN, 440, 1.0});
    synth.addTone({0.0, NAN, 1.0});
    EXPECT_TRUE(synth.idle());
}

}  // namespace
}  // namespace dovrin
