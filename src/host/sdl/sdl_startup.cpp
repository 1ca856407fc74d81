// Starting SDL's video without falling back on an invisible display, and the ALSA library's
// error handler.
#include "host/sdl/sdl_startup.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "host/sdl/sdl_host.h"

namespace dovrin {

const char* const kNoDisplayMessage = "no display: set DISPLAY, or use dovrin-headless";

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// ALSA's error handler type: file, line, function, error number, then a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void startVideo() {
    const bool driverNamed = isSet("SDL_VIDEODRIVER");
    if (!driverNamed) {
        // Only the drivers of the displays the environment names are tried: SDL would
        // otherwise probe Wayland (whose library complains about XDG_RUNTIME_DIR) and settle
        // on its offscreen driver, a run with no window.
        std::string drivers;
        if (isSet("DISPLAY")) {
            drivers = "x11";
        }
        if (isSet("WAYLAND_DISPLAY")) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
        }
        if (drivers.empty()) {
            throw WindowError(kNoDisplayMessage);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (driverNamed) {
            throw WindowError(std::string("cannot start the display: ") + SDL_GetError());
        }
        throw WindowError(kNoDisplayMessage);
    }
}

void silenceAlsaErrors() {
    // The library is opened as SDL opens it, by its run-time name, and stays loaded: SDL
    // loads the same copy, so the handler holds for SDL's use of it.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        return;
    }
    using SetHandler = int (*)(AlsaErrorHandler);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) {
        setHandler(&ignoreAlsaError);
    }
}

}  // namespace dovrin
