// Placeholder implementation; replaced by the real one.
#include "platform/sound_device.h"

namespace dovrin {

SoundDevice::SoundDevice(Host& host, Clock& clock) : host_(host), clock_(clock) {}
void SoundDevice::beep() {}
void SoundDevice::playTone(double, double) {}
void SoundDevice::playMusic(std::string_view) {}

}  // namespace dovrin
