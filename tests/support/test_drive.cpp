// Placeholder implementation; replaced by the real one.
#include "support/test_drive.h"

namespace dovrin::testing {

TestDrive::TestDrive() {}
TestDrive::~TestDrive() {}
void TestDrive::writeFile(std::string_view, std::string_view) const {}
void TestDrive::writeConfig(const std::vector<std::string>&) const {}
void TestDrive::writeBootScript(const std::vector<std::string>&) const {}
std::vector<std::string> TestDrive::tmpFiles() const { return {}; }
std::string TestDrive::readFile(std::string_view) const { return ""; }
std::vector<std::string> defaultConfigLines() { return {}; }
ShellRun::ShellRun(const TestDrive& drive, HeadlessOptions options)
    : host(options), shell(host, drive.root()) {}
ExitReason ShellRun::runFor(double) { return ExitReason::Stopped; }
void ShellRun::startDesktop() {}
void ShellRun::runPassesFor(double) {}
KeyStroke asciiKey(char c) { return KeyStroke{static_cast<uint8_t>(c), 0}; }
KeyStroke extendedKey(uint8_t scanCode) { return KeyStroke{0, scanCode}; }

}  // namespace dovrin::testing
