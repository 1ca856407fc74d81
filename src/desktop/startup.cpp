// Startup: the text-mode messages, the mouse check, the configuration and the switch to the
// desktop's graphics mode.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "desktop/shell.h"
#include "machine/file_kind.h"

namespace dovrin {

namespace {

// A configuration line as it may be shown in a message: at most 40 characters, with control
// and non-ASCII bytes written as \xNN, so a damaged file cannot flood or steer the terminal.
std::string printableExcerpt(std::string_view text) {
    constexpr std::size_t kMostShown = 40;
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kMostShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHexDigits[c >> 4];
            shown += kHexDigits[c & 15];
        }
    }
    if (text.size() > kMostShown) {
        shown += "...";
    }
    return shown;
}

// What stands at a host path that should be a folder of the drive, as a message says it:
// empty for a folder, else "is a file", "is a link to ...", "does not exist" and the like.
std::string whatIsNoFolder(const std::optional<std::filesystem::path>& hostPath) {
    struct stat status {};
    if (!hostPath || ::lstat(hostPath->c_str(), &status) != 0) {
        return "does not exist";
    }
    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(*hostPath, error);
        return "is a symbolic link (to " +
               (error ? std::string("somewhere unreadable") : target.string()) +
               "), not a folder of the drive";
    }
    if (S_ISDIR(status.st_mode)) {
        return "";
    }
    return std::string("is ") + fileKindName(status.st_mode) + ", not a folder";
}

}  // namespace

std::optional<ExitReason> Shell::startup() {
    DisplayDevice& display = machine.display;
    display.clearScreen();
    display.printText("initialization....", LineEnd::Yes);
    bootPause(1);

    if (machine.mouse.mouseReset() == 0) {
        display.printText("mouse not found,exiting...", LineEnd::Yes);
        machine.clock.sleepSeconds(0);
        exitReason_ = ExitReason::NoMouse;
        return exitReason_;
    }
    display.printText("mouse found", LineEnd::Yes);
    bootPause(1);

    if (!readConfiguration()) {
        exitReason_ = ExitReason::ConfigError;
        return exitReason_;
    }
    display.printText("entering in graphic mode", LineEnd::Yes);
    bootPause(1);

    windows.setDesktopEntry();
    values.configureDisplay(config.displayMode());
    display.setDisplayMode(values.displayMode());
    display.floodFill(0, 0, 3, 3);
    return std::nullopt;
}

bool Shell::readConfiguration() {
    DosServices& dos = machine.dos;
    const std::string configPath = dos.currentPath() + "\\dovrin.ini";
    if (!config.readFile(dos, configPath)) {
        const std::string shown = dos.hostPathForMessage(configPath);
        if (config.tooLargeBytes > 0) {
            machine.host.showMessage("dovrin: the configuration file " + shown + " is " +
                                     std::to_string(config.tooLargeBytes) +
                                     " bytes long, more than the " +
                                     std::to_string(DosServices::kMaxWholeFileBytes) + " bytes (" +
                                     std::to_string(DosServices::kMaxWholeFileBytes >> 20) +
                                     " MiB) that the shell reads, and is not read");
        } else {
            machine.host.showMessage("dovrin: the configuration file " + shown + " cannot be read");
        }
        return false;
    }

    // Every window and whole-screen operation keeps its pictures in tmp, and the shell never
    // creates the folder; check it before the desktop depends on it.
    // A tmp that is a link is refused too: the shutdown empties it, and must never empty a
    // folder it only leads to.
    const std::string tmpPath = dos.currentPath() + "\\tmp";
    const std::optional<std::filesystem::path> tmpHost = dos.resolve(tmpPath);
    // A link leading out of the drive resolves to nothing; the message still says what it is.
    if (const std::string what = whatIsNoFolder(tmpHost ? tmpHost : dos.root() / "tmp");
        !what.empty()) {
        machine.host.showMessage("dovrin: the folder " + dos.hostPathForMessage(tmpPath) + " " +
                                 what);
        return false;
    }
    if (!tmpHost || ::access(tmpHost->c_str(), W_OK | X_OK) != 0) {
        machine.host.showMessage("dovrin: the folder " + dos.hostPathForMessage(tmpPath) +
                                 " is not writable");
        return false;
    }

    if (!isDesktopMode(config.displayMode())) {
        machine.host.showMessage(
            "dovrin: " + dos.hostPathForMessage(configPath) + ": display mode \"" +
            printableExcerpt(config.text(ConfigEntry::DisplayMode)) + "\" is not 7, 12 or 13");
        return false;
    }
    return true;
}

}  // namespace dovrin
