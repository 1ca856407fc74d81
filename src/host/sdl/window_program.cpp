// One run of the shell on the window host.
#include "host/sdl/window_program.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "desktop/shell_face.h"
#include "host/common/restart.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/stop_signals.h"
#include "host/sdl/user_drive.h"

namespace dovrin {

namespace {

// How long the window keeps the shell's last picture ("p l e a s e    w a i t . . .") after
// the shell has ended, so that a person sees it.
constexpr double kLastPictureSeconds = 0.5;

// The drive named on the command line, or the one found without it; nullopt after saying why
// there is none.
std::optional<std::filesystem::path> findDrive(const WindowOptions& options) {
    if (options.driveFolder) {
        std::error_code error;
        if (!std::filesystem::is_directory(*options.driveFolder, error)) {
            std::cerr << "dovrin: the drive folder \"" << *options.driveFolder
                      << "\" does not exist\n";
            return std::nullopt;
        }
        // The shell keeps its windows' backing files in the drive's tmp: a drive that cannot
        // take them (the installed sample drive, say) is named here with the way out.
        const std::filesystem::path tmp = std::filesystem::path(*options.driveFolder) / "tmp";
        if (::access(tmp.c_str(), F_OK) == 0 ? ::access(tmp.c_str(), W_OK) != 0
                                             : ::access(options.driveFolder->c_str(), W_OK) != 0) {
            std::cerr << "dovrin: the drive folder \"" << *options.driveFolder
                      << "\" cannot be written (its tmp holds the windows' backing files): "
                         "copy it, or start dovrin without --drive on your own drive\n";
            return std::nullopt;
        }
        return std::filesystem::path(*options.driveFolder);
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string why;
    std::optional<DriveChoice> choice =
        chooseDrive(".", userDriveFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                    installedSampleDrive(program), why);
    if (!choice) {
        std::cerr << "dovrin: " << why << "\n";
        return std::nullopt;
    }
    if (!choice->note.empty()) {
        std::cout << "dovrin: " << choice->note << std::endl;
    }
    return choice->folder;
}

}  // namespace

int runWindowHost(const WindowOptions& options) {
    const std::optional<std::filesystem::path> found = findDrive(options);
    if (!found) {
        return static_cast<int>(options.driveFolder ? WindowExit::BadArguments
                                                    : WindowExit::ConfigError);
    }
    // The drive and the runner are fixed before anything can change folder.
    const std::filesystem::path drive = absoluteDrive(found->string());
    std::string runnerError;
    std::optional<RunnerChoice> runner = chooseRunner(options.runner, drive, runnerError);
    if (!runner) {
        std::cerr << "dovrin: " << runnerError << "\n";
        return static_cast<int>(WindowExit::BadArguments);
    }
    runner->allowHostPrograms = options.allowHostPrograms;
    // The host watches the drive the shell runs on, found or named.
    WindowOptions hostOptions = options;
    hostOptions.driveFolder = drive.string();
    // Before the window, so that a stop signal at any moment ends the session in order.
    const StopSignals stopSignals;
    try {
        SdlHost host(hostOptions, *runner);
        const ExitReason reason = runWithRestarts(host, drive, ShellSettings{});
        host.holdLastPicture(kLastPictureSeconds);
        host.finishSession();
        return static_cast<int>(reason == ExitReason::ConfigError ? WindowExit::ConfigError
                                                                  : WindowExit::Ended);
    } catch (const WindowError& failure) {
        std::cerr << "dovrin: " << failure.what() << "\n";
        return static_cast<int>(WindowExit::ConfigError);
    }
}

}  // namespace dovrin
