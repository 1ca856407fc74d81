// The drive folder and shell fixtures of the tests.
#include "support/test_drive.h"

#include <algorithm>

namespace dovrin::test {

// Sets up a drive folder with its configuration and runs a shell over it, either whole through
// runFor or in steps. Stepwise tests call startDesktop once, then pass or runPassesFor; both
// bracket the shell's work with resume and catchUp on its host link.
TestDrive::TestDrive() : TempFolder{"desk", "gfx", "tmp"} {
    writeConfig(defaultConfigLines());
}

void TestDrive::writeConfig(const std::vector<std::string>& lines) const {
    writeFile("dovrin.ini", crlfLines(lines));
}

void TestDrive::writeBootScript(const std::vector<std::string>& lines) const {
    writeFile("desk/BOOT.BAS", crlfLines(lines));
}

std::vector<std::string> TestDrive::tmpFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing tmp folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root() / "tmp", error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> defaultConfigLines() {
    return {"12", "0", "0", "WALL.BMP", "ICON.ICO", "0", "5", "PROG.ICO", "0", "0"};
}

ShellRun::ShellRun(const TestDrive& drive, HeadlessOptions options)
    : host(options), shell(host, drive.root()) {}

ExitReason ShellRun::runFor(double seconds) {
    // The end is an absolute time: at clock 2, a run for 3 seconds ends at 5.
    host.setEndOfTimeline(host.now() + seconds);
    return shell.run();
}

void ShellRun::startDesktop() {
    HostLink& link = shell.machine.host;
    link.resume();
    // A true result from startup skips both boot and the desktop, but catchUp still follows.
    if (!shell.startup()) {
        shell.boot();
        shell.showDesktop();
    }
    link.catchUp();
}

void ShellRun::pass() {
    HostLink& link = shell.machine.host;
    link.resume();
    shell.mainLoopPass();
    link.catchUp();
}

void ShellRun::runPassesFor(double seconds) {
    double target = host.now() + seconds;
    // The comparison includes the target, so even 0 seconds gives one pass unless the program has
    // ended.
    while (host.now() <= target && !shell.values.programEnded()) {
        double before = host.now();
        pass();
        // A pass that asks the host nothing would leave the clock standing for ever.
        if (host.now() == before) {
            shell.machine.host.monotonicSeconds();
        }
    }
}

KeyStroke asciiKey(char c) {
    return KeyStroke{static_cast<uint8_t>(c), 0};
}

KeyStroke extendedKey(uint8_t scanCode) {
    return KeyStroke{0, scanCode};
}

}  // namespace dovrin::test
