// What the tests of the window host's parts share: SDL's offscreen video driver, without the
// leak checker's reports of SDL's own allocations, and a frame as the shell offers it.
#pragma once

#include <cstdlib>

#include "host/common/picture.h"

#if defined(__SANITIZE_ADDRESS__)
#define DOVRIN_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOVRIN_LEAK_CHECKS 1
#endif
#endif
#if defined(DOVRIN_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif

namespace dovrin {

// SDL and the graphics libraries it loads keep allocations to the end of the process and
// unload some of their modules, which the leak checker would report; our own code is
// checked for leaks by the other tests.
inline void startOffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(DOVRIN_LEAK_CHECKS)
    __lsan_disable();
#endif
}

// The frame as the shell offers it to a host.
inline FrameView viewOf(const FrameCopy& frame) {
    FrameView view;
    view.width = frame.width;
    view.height = frame.height;
    view.pixels = frame.pixels.data();
    view.palette = &frame.palette;
    view.pointerVisible = frame.pointerVisible;
    view.pointerX = frame.pointerX;
    view.pointerY = frame.pointerY;
    return view;
}

}  // namespace dovrin
