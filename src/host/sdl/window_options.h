// The dovrin program's command line. The shell itself takes no arguments; these options are
// the window host's own and change nothing of what the shell does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dovrin {

struct WindowOptions {
    // The folder mounted as drive C:; without --drive, the one chooseDrive (user_drive.h)
    // finds.
    std::optional<std::string> driveFolder;
    int scale = 0;  // 0: the largest whole scale that fits the screen
    bool fullscreen = false;
    bool mute = false;
    int volumePercent = 30;
    std::optional<std::string> runner;      // program that runs the desk's EXE and COM files
    bool allowHostPrograms = false;         // desk files that are programs of this machine run
    std::optional<std::string> recordFile;  // timeline of the session's input
    bool watch = false;  // restart the shell when a file of desk, gfx or dovrin.ini changes
};

enum class WindowCommand { Run, Help, Version };

struct WindowArguments {
    WindowCommand command = WindowCommand::Run;
    WindowOptions options;
};

extern const char* const kWindowUsage;

// The arguments after the program name; nullopt, with `error` set, when they are bad.
std::optional<WindowArguments> parseWindowArguments(const std::vector<std::string>& words,
                                                    std::string& error);

}  // namespace dovrin
