// The audio device and its callback.
#include "host/sdl/sdl_speaker.h"

#include <cmath>

namespace dovrin {

SdlSpeaker::SdlSpeaker(int volumePercent, std::function<double()> monotonicSeconds)
    : synth_(kSampleRateHz, volumePercent), monotonicSeconds_(std::move(monotonicSeconds)) {}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

bool SdlSpeaker::open() {
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &SdlSpeaker::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device wants, so the callback always
    // renders 16-bit mono at the synthesiser's rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSpeaker::playTone(const ToneEvent& tone) {
    if (device_ == 0) {
        return;
    }
    SDL_LockAudioDevice(device_);
    synth_.addTone(tone);
    SDL_UnlockAudioDevice(device_);
}

void SdlSpeaker::stopTones(double fromSeconds) {
    if (device_ == 0) {
        return;
    }
    SDL_LockAudioDevice(device_);
    synth_.stopFrom(fromSeconds);
    SDL_UnlockAudioDevice(device_);
}

void SdlSpeaker::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlSpeaker*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                         length / static_cast<int>(sizeof(int16_t)));
}

void SdlSpeaker::fill(int16_t* samples, int count) {
    // SDL holds the device's lock around the callback, so the synthesiser is ours here.
    const double now = monotonicSeconds_();
    double expected = streamStartSeconds_ + static_cast<double>(samplesRendered_) / kSampleRateHz;
    // The sound card's clock and the host's drift apart slowly, and a stalled device falls
    // behind; once they differ by more than a buffer or two the stream is set to the host's
    // time again.
    if (!started_ || std::abs(now - expected) > 0.03) {
        started_ = true;
        streamStartSeconds_ = now - static_cast<double>(samplesRendered_) / kSampleRateHz;
        expected = now;
    }
    synth_.render(samples, count, expected - kLeadSeconds);
    samplesRendered_ += count;
}

}  // namespace dovrin
