// Starting SDL's video and audio the way a person at the machine expects: a clear end when
// there is no display, rather than a window nobody sees, and no library chatter on standard
// error when there is no sound card.
#pragma once

namespace dovrin {

extern const char* const kNoDisplayMessage;

// Starts SDL's video subsystem on a display the user can see. SDL's offscreen and dummy
// drivers show nothing, so they count only when SDL_VIDEODRIVER names them. Throws
// WindowError with kNoDisplayMessage when there is no display, and with SDL's reason when the
// display named cannot be used.
void startVideo();

// Makes the ALSA library, which SDL may load for the sound, keep its error lines to itself:
// without a sound card it prints eight of them before SDL's own one-line reason, which the
// host reports instead. Does nothing when the library is not on the machine.
void silenceAlsaErrors();

}  // namespace dovrin
