// Test fixtures: a drive folder in a fresh temporary directory, and a shell running on a
// headless host over it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/shell.h"
#include "host/headless/headless_host.h"
#include "support/temp_folder.h"

namespace dovrin::test {

// A temporary folder with dovrin.ini (mode 12, no wallpaper, screensaver off), desk, gfx and
// tmp; removed again when the object goes. Files are written and read relative to the root.
class TestDrive : public TempFolder {
public:
    TestDrive();

    const std::filesystem::path& root() const { return path(); }

    // Writes dovrin.ini from lines, each ended with CR LF.
    void writeConfig(const std::vector<std::string>& lines) const;
    // Writes desk/BOOT.BAS from lines, each ended with CR LF.
    void writeBootScript(const std::vector<std::string>& lines) const;
    // Names of the files in tmp, sorted.
    std::vector<std::string> tmpFiles() const;
};

// The lines of the default dovrin.ini: mode 12, wallpaper off, screensaver off.
std::vector<std::string> defaultConfigLines();

// A shell on a headless host over a drive.
struct ShellRun {
    explicit ShellRun(const TestDrive& drive, HeadlessOptions options = {});

    // Runs the whole shell until it ends by itself or the virtual clock passes `seconds`
    // (then ExitReason::Stopped).
    ExitReason runFor(double seconds);

    // Runs startup, boot and the desktop (not the main loop) at once.
    void startDesktop();
    // One main-loop pass. Around it the host's clock and the shell's agree, so a test may
    // read the host or change its schedule between passes.
    void pass();
    // Runs main-loop passes until the virtual clock passes `seconds` from now, or the shell
    // has ended.
    void runPassesFor(double seconds);

    HeadlessHost host;
    Shell shell;
};

// Key strokes for the timeline helpers.
KeyStroke asciiKey(char c);
KeyStroke extendedKey(uint8_t scanCode);

}  // namespace dovrin::test
