// The PC speaker on the machine's sound device: an SDL audio callback renders the shell's
// tones through the square-wave synthesiser. Samples are laid on the host's monotonic clock a
// fixed lead behind it, so a tone that starts "now" still lands in the next buffer whole.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "host/common/square_wave.h"

namespace dovrin {

class SdlSpeaker {
public:
    static constexpr int kSampleRateHz = 48000;
    static constexpr int kBufferSamples = 512;  // about 11 ms a callback
    // How far the sound runs behind the shell's clock: one buffer and some slack.
    static constexpr double kLeadSeconds = 0.02;

    // monotonicSeconds: the host's clock, read from the audio thread.
    SdlSpeaker(int volumePercent, std::function<double()> monotonicSeconds);
    ~SdlSpeaker();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // Opens the default device and starts it; false, with the reason in error(), when there
    // is none.
    bool open();
    void playTone(const ToneEvent& tone);
    void stopTones(double fromSeconds);
    const std::string& error() const { return error_; }

private:
    static void callback(void* self, Uint8* stream, int length);
    void fill(int16_t* samples, int count);

    SquareWaveSynth synth_;
    std::function<double()> monotonicSeconds_;
    SDL_AudioDeviceID device_ = 0;
    std::string error_;
    // Only the audio thread touches these two.
    bool started_ = false;
    double streamStartSeconds_ = 0;  // host time of the stream's first sample
    long long samplesRendered_ = 0;
};

}  // namespace dovrin
