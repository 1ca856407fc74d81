// Reading the window host's options.
#include "host/sdl/window_options.h"

#include <charconv>

namespace dovrin {

// Turns the words of the command line into a WindowArguments, and holds the help text that
// describes them. parseWindowArguments walks the words once from left to right: setSwitch handles
// the options that stand alone, takesValue recognises those that need a following word, and
// setValue stores that word, with wholeNumber checking the numeric ones. The first bad word ends
// the parse with its reason in the caller's error string, and no partial result comes back. The
// usage text is plain prose, so a changed limit or default has to be changed here as well.
const char* const kWindowUsage =
    "usage: dovrin [options]\n"
    "Runs the desktop shell in a window on the drive folder.\n"
    "  --drive DIR       the folder mounted as drive C: (default: the current folder\n"
    "                    when it holds a dovrin.ini, else your own drive,\n"
    "                    $XDG_DATA_HOME/dovrin/drive or ~/.local/share/dovrin/drive,\n"
    "                    made on the first start as a copy of the sample drive)\n"
    "  --scale N         window at N times 640x480 (default: the largest that fits)\n"
    "  --fullscreen      start in full screen (Alt+Enter toggles)\n"
    "  --mute            no sound\n"
    "  --volume 0-100    loudness of the speaker (default 30)\n"
    "  --runner PROGRAM  runs the desk's EXE and COM files as PROGRAM FILE (default:\n"
    "                    in DOSBox when dosbox is on the PATH; none: they are not\n"
    "                    run)\n"
    "  --allow-host-programs  lets desk files that are programs of this machine\n"
    "                    run, with your rights (default: they are refused)\n"
    "  --record FILE     writes the session's input as a dovrin-headless timeline\n"
    "  --watch           restarts the shell when a file of desk, gfx or dovrin.ini\n"
    "                    changes, and launches a changed script again that was\n"
    "                    running\n"
    "  --help, --version\n"
    "The shell: a left click on an icon runs its file, but only while the desktop\n"
    "has the focus; a click on the empty desktop gives the desktop the focus, and a\n"
    "click on a window gives that window the focus. A script starts about two\n"
    "seconds after the click on its icon. A right click on an icon shows the file in\n"
    "the text viewer, also only while the desktop has the focus. A window moves by a\n"
    "click on its title bar, a move and a click where it goes; while a window has\n"
    "the focus, a right click on a title bar closes that window. Tab shows the\n"
    "focused window full screen and back; Escape closes the focused window, or on\n"
    "the empty desktop shuts the shell down; any key shortens the boot's waits.\n"
    "Only a key ends the screensaver.\n"
    "The window: F12 saves a screenshot, Shift+F12 starts and stops a GIF\n"
    "recording, Alt+Enter toggles full screen, Ctrl+R restarts the shell on the\n"
    "drive. Messages stand in the title bar, and in the bars beside the picture,\n"
    "for a few seconds.\n";

namespace {

// Accepts text only when the whole of it is a decimal number within lowest and highest, both
// included. With 1 and 16, "16" gives 16, while "17", "4x", " 4" and "+4" give nullopt.
std::optional<int> wholeNumber(const std::string& text, int lowest, int highest) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, since from_chars succeeds on "4x" and merely
    // stops at the x. A number too big for int is reported through error, and a negative one
    // parses but then falls below lowest.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Sets what a switch without a value asks for; false when the option is no such switch.
bool setSwitch(WindowArguments& arguments, const std::string& option) {
    WindowOptions& options = arguments.options;
    if (option == "--help" || option == "-h") {
        // Parsing goes on after this, so a bad word later on still fails the whole line, and of
        // --help and --version the last one given decides the command.
        arguments.command = WindowCommand::Help;
    } else if (option == "--version") {
        arguments.command = WindowCommand::Version;
    } else if (option == "--fullscreen") {
        options.fullscreen = true;
    } else if (option == "--mute") {
        options.mute = true;
    } else if (option == "--allow-host-programs") {
        options.allowHostPrograms = true;
    } else if (option == "--watch") {
        options.watch = true;
    } else {
        // Not yet an error: the caller goes on to try the word as an option with a value.
        return false;
    }
    return true;
}

// Whether the option takes a value.
bool takesValue(const std::string& option) {
    // Each name listed here needs its own branch in setValue, whose last branch takes whatever is
    // left as the volume.
    return option == "--drive" || option == "--scale" || option == "--volume" ||
           option == "--runner" || option == "--record";
}

// Sets the value of an option that takes one; false, with the error, for a bad value.
bool setValue(WindowOptions& options, const std::string& option, const std::string& value,
              std::string& error) {
    if (option == "--drive") {
        options.driveFolder = value;
    } else if (option == "--runner") {
        options.runner = value;
    } else if (option == "--record") {
        options.recordFile = value;
    } else if (option == "--scale") {
        // Starting at 1 keeps 0 out of reach of the command line, so a scale of 0 still means that
        // none was given.
        std::optional<int> scale = wholeNumber(value, 1, 16);
        if (!scale) {
            error = "bad scale \"" + value + "\" (a whole number 1-16)";
            return false;
        }
        options.scale = *scale;
    } else {
        // Reached for --volume alone, as takesValue let the option through and the other four are
        // handled above. Here 0 is a valid value.
        std::optional<int> volume = wholeNumber(value, 0, 100);
        if (!volume) {
            error = "bad volume \"" + value + "\" (0-100)";
            return false;
        }
        options.volumePercent = *volume;
    }
    return true;
}

}  // namespace

std::optional<WindowArguments> parseWindowArguments(const std::vector<std::string>& words,
                                                    std::string& error) {
    WindowArguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (setSwitch(arguments, option)) {
            continue;
        }
        if (!takesValue(option)) {
            error = "unknown option \"" + option + "\"";
            return std::nullopt;
        }
        // For an option that is the last word, i + 1 equals the size, and reading on would leave
        // the vector.
        if (i + 1 >= words.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        // The increment consumes the value, so the loop does not read it as an option. The word is
        // taken whatever it looks like: "--record --mute" records to a file called "--mute" and
        // leaves the sound on. A repeated option overwrites its earlier value.
        if (!setValue(arguments.options, option, words[++i], error)) {
            return std::nullopt;
        }
    }
    return arguments;
}

}  // namespace dovrin
