// One run of the shell on the window host.
#include "host/sdl/window_program.h"

#include <filesystem>
#include <iostream>

#include "desktop/shell.h"
#include "host/common/restart.h"
#include "host/sdl/sdl_host.h"

namespace dovrin {

int runWindowHost(const WindowOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.driveFolder, error)) {
        std::cerr << "dovrin: the drive folder \"" << options.driveFolder << "\" does not exist\n";
        return static_cast<int>(WindowExit::BadArguments);
    }
    try {
        SdlHost host(options);
        const ExitReason reason = runWithRestarts(host, options.driveFolder, [](Shell&) {});
        host.finishSession();
        return static_cast<int>(reason == ExitReason::ConfigError ? WindowExit::ConfigError
                                                                  : WindowExit::Ended);
    } catch (const WindowError& failure) {
        std::cerr << "dovrin: " << failure.what() << "\n";
        return static_cast<int>(WindowExit::ConfigError);
    }
}

}  // namespace dovrin
