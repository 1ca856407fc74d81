// Full screen through SDL, or by hand where no window manager would carry it out.
#include "host/sdl/full_screen.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace dovrin {

namespace {

// Whether a window manager runs on the window's X display, by the mark every EWMH window
// manager sets on the root window. Other video drivers than X11 always have one. Xlib is the
// copy SDL loaded, opened by its run-time name, so the program links nothing more.
bool windowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return true;
    }
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using DefaultRoot = Window (*)(Display*);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto defaultRoot = reinterpret_cast<DefaultRoot>(dlsym(xlib, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto free = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool runs = true;
    if (internAtom != nullptr && defaultRoot != nullptr && getProperty != nullptr &&
        free != nullptr) {
        Display* display = info.info.x11.display;
        const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom windowType = 33;  // XA_WINDOW
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = getProperty(display, defaultRoot(display), check, 0, 1, False,
                                       windowType, &type, &format, &count, &after, &data);
        runs = status == Success && count == 1;
        if (data != nullptr) {
            free(data);
        }
    }
    dlclose(xlib);
    return runs;
#else
    return true;
#endif
}

}  // namespace

void FullScreen::toggle(SDL_Window* window) {
    switch (way_) {
        case Way::ThroughSdl:
            SDL_SetWindowFullscreen(window, 0);
            way_ = Way::Off;
            return;
        case Way::ByHand:
            SDL_SetWindowBordered(window, SDL_TRUE);
            SDL_SetWindowSize(window, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
            way_ = Way::Off;
            return;
        case Way::Off:
            break;
    }
    if (windowManagerRuns(window)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        way_ = Way::ThroughSdl;
        return;
    }
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0) {
        return;
    }
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    way_ = Way::ByHand;
}

}  // namespace dovrin
