// Full screen on and off for the window host's window (Alt+Enter, --fullscreen). With a
// window manager SDL's desktop full screen does it; without one (a bare X server, a kiosk)
// SDL only believes the window grew, and the picture came out clipped and offset, so there
// the window itself is moved to the display's corner and made the display's size, and put
// back where and as large as it was.
#pragma once

#include <SDL.h>

namespace dovrin {

class FullScreen {
public:
    // Turns full screen on when it is off, and off when it is on.
    void toggle(SDL_Window* window);
    bool active() const { return way_ != Way::Off; }

private:
    enum class Way { Off, ThroughSdl, ByHand };

    Way way_ = Way::Off;
    SDL_Rect windowed_{};  // where the window was and how large, for the way back by hand
};

}  // namespace dovrin
