// Programs of the desk, run by the window host: directly when the file is a program of this
// machine, or through the user's runner (a PC emulator, say) with the file as its argument.
// The window keeps being redrawn and can be closed while the program runs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/sdl/sdl_host.h"

extern char** environ;

namespace dovrin {

namespace {

constexpr int kProgramPollMilliseconds = 50;  // how often the window looks at the program

}  // namespace

ProgramOutcome SdlHost::runProgram(const ProgramRequest& request) {
    checkStopped();
    std::vector<std::string> arguments;
    if (options_.runner) {
        arguments = {*options_.runner, request.hostPath.string()};
    } else {
        std::error_code error;
        if (!std::filesystem::is_regular_file(request.hostPath, error) ||
            access(request.hostPath.c_str(), X_OK) != 0) {
            std::cerr << "Cannot run " << request.dosName
                      << ": not a program of this machine (dovrin --runner PROGRAM runs it)\n";
            return ProgramOutcome::CouldNotStart;
        }
        arguments = request.arguments;
        if (arguments.empty()) {
            arguments.push_back(request.hostPath.string());
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string workingFolder = request.workingFolder.string();
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    std::cout.flush();
    std::cerr.flush();
    pid_t child = 0;
    // The runner is looked up on the PATH; a program of the drive is its own file.
    const int spawnError =
        options_.runner
            ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ)
            : posix_spawn(&child, request.hostPath.c_str(), &actions, nullptr, argv.data(),
                          environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::cerr << "Cannot run " << request.dosName << ": " << std::strerror(spawnError)
                  << "\n";
        return ProgramOutcome::CouldNotStart;
    }

    // Keys and clicks meant for the program are not the shell's; the window is redrawn and
    // a close ends the program first.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            break;
        }
        if (stopped_) {
            kill(child, SIGTERM);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kProgramPollMilliseconds) != 0) {
            handleEvent(event, InputUse::Discard);
            pumpEvents(InputUse::Discard);
        }
        presentIfDue(realSeconds());
    }
    checkStopped();
    return ProgramOutcome::Ran;
}

}  // namespace dovrin
