// Programs of the desk, run by the window host through the shared runner (DOSBox in its own
// window, by default). The window keeps being redrawn and can be closed while the program
// runs; closing it ends the program.
#include <iostream>

#include "host/sdl/sdl_host.h"

namespace dovrin {

namespace {

constexpr int kProgramPollMilliseconds = 50;  // how often the window looks at the program

}  // namespace

ProgramOutcome SdlHost::runProgram(const ProgramRequest& request) {
    checkStopped();
    std::cout.flush();
    std::cerr.flush();
    if (!runner_.start(request)) {
        showMessage(runner_.finish().failure);
        return ProgramOutcome::CouldNotStart;
    }
    // Keys and clicks meant for the program are not the shell's; the window is redrawn and
    // a close ends the program first.
    while (!runner_.waitForEnd(0)) {
        if (stopAsked()) {
            runner_.stop();
            break;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kProgramPollMilliseconds) != 0) {
            handleEvent(event, InputUse::Discard);
            pumpEvents(InputUse::Discard);
        }
        presentIfDue(realSeconds());
    }
    const ProgramResult result = runner_.finish();
    if (!result.failure.empty() && !stopAsked()) {
        showMessage(result.failure);
    }
    checkStopped();
    return ProgramOutcome::Ran;
}

}  // namespace dovrin
