// One run of the shell on the window host.
#include "host/sdl/window_program.h"

#include <filesystem>
#include <iostream>

#include "desktop/shell.h"
#include "host/sdl/sdl_host.h"

namespace dovrin {

int runWindowHost(const WindowOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.driveFolder, error)) {
        std::cerr << "dovrin: the drive folder \"" << options.driveFolder
                  << "\" does not exist\n";
        return static_cast<int>(WindowExit::BadArguments);
    }
    // The drive and the runner are fixed before anything can change folder.
    const std::filesystem::path drive = absoluteDrive(options.driveFolder);
    std::string runnerError;
    std::optional<RunnerChoice> runner = chooseRunner(options.runner, drive, runnerError);
    if (!runner) {
        std::cerr << "dovrin: " << runnerError << "\n";
        return static_cast<int>(WindowExit::BadArguments);
    }
    runner->allowHostPrograms = options.allowHostPrograms;
    try {
        SdlHost host(options, *runner);
        Shell shell(host, drive);
        ExitReason reason = ExitReason::Stopped;
        try {
            reason = shell.run();
        } catch (const HostStopped&) {
            reason = ExitReason::Stopped;
        }
        if (reason == ExitReason::Stopped || reason == ExitReason::Running) {
            // The window was closed: tmp is emptied as at a shutdown.
            shell.finishStoppedRun();
        }
        host.finishSession();
        return static_cast<int>(reason == ExitReason::ConfigError ? WindowExit::ConfigError
                                                                   : WindowExit::Ended);
    } catch (const WindowError& failure) {
        std::cerr << "dovrin: " << failure.what() << "\n";
        return static_cast<int>(WindowExit::ConfigError);
    }
}

}  // namespace dovrin
