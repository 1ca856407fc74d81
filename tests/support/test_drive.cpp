// The drive folder and shell fixtures of the tests.
#include "support/test_drive.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace dovrin::testing {

namespace {

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

TestDrive::TestDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dovrin-drive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    root_ = pattern;
    for (const char* folder : {"desk", "gfx", "tmp"}) {
        std::filesystem::create_directory(root_ / folder);
    }
    writeConfig(defaultConfigLines());
}

TestDrive::~TestDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TestDrive::writeFile(std::string_view relativePath, std::string_view contents) const {
    std::filesystem::path path = root_ / std::filesystem::path(relativePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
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
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "tmp", error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestDrive::readFile(std::string_view relativePath) const {
    std::ifstream in(root_ / std::filesystem::path(relativePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> defaultConfigLines() {
    return {"12", "0", "0", "WALL.BMP", "ICON.ICO", "0", "5", "PROG.ICO", "0", "0"};
}

ShellRun::ShellRun(const TestDrive& drive, HeadlessOptions options)
    : host(options), shell(host, drive.root()) {}

ExitReason ShellRun::runFor(double seconds) {
    host.setEndOfTimeline(host.now() + seconds);
    return shell.run();
}

void ShellRun::startDesktop() {
    if (shell.startup() != ExitReason::Running) {
        return;
    }
    shell.boot();
    shell.showDesktop();
}

void ShellRun::runPassesFor(double seconds) {
    double target = host.now() + seconds;
    while (host.now() <= target && !shell.values.programEnded) {
        double before = host.now();
        shell.mainLoopPass();
        // A pass that asks the host nothing would leave the clock standing for ever.
        if (host.now() == before) {
            host.monotonicSeconds();
        }
    }
}

KeyStroke asciiKey(char c) {
    return KeyStroke{static_cast<uint8_t>(c), 0};
}

KeyStroke extendedKey(uint8_t scanCode) {
    return KeyStroke{0, scanCode};
}

}  // namespace dovrin::testing
