// The shell in a window: the drive folder, the picture scaled up, the machine's mouse,
// keyboard and sound.
#include <iostream>
#include <string>
#include <vector>

#include "host/common/version_text.h"
#include "host/sdl/window_options.h"
#include "host/sdl/window_program.h"

// Parses the command line before anything else, so bad arguments end with the reason and the usage
// on standard error and their own exit status. Help and version print to standard output and
// return 0; only the run command leaves the switch, and the window host's result becomes the exit
// status.
int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string error;
    std::optional<dovrin::WindowArguments> arguments = dovrin::parseWindowArguments(words, error);
    if (!arguments) {
        std::cerr << "dovrin: " << error << "\n" << dovrin::kWindowUsage;
        return static_cast<int>(dovrin::WindowExit::BadArguments);
    }
    switch (arguments->command) {
        case dovrin::WindowCommand::Help:
            std::cout << dovrin::kWindowUsage;
            return 0;
        case dovrin::WindowCommand::Version:
            std::cout << dovrin::versionText("dovrin");
            return 0;
        case dovrin::WindowCommand::Run:
            break;
    }
    return dovrin::runWindowHost(arguments->options);
}
