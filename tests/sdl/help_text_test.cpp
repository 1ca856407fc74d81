// Every program's help, and the usage it prints after a wrong option, fits a terminal of 80
// columns.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace dovrin {
namespace {

// What the command writes on its standard output and error.
std::string outputOf(const std::string& command) {
    std::string text;
    FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    std::array<char, 4096> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        text.append(buffer.data(), got);
    }
    pclose(pipe);
    return text;
}

TEST(HelpText, NoLineOfAnyProgramsHelpIsWiderThanEightyColumns) {
    for (const char* program :
         {DOVRIN_WINDOW_PROGRAM, DOVRIN_HEADLESS_PROGRAM, DOVRIN_CHECK_PROGRAM}) {
        for (const char* option : {"--help", "--no-such-option"}) {
            SCOPED_TRACE(std::string(program) + " " + option);
            const std::string text = outputOf(std::string("'") + program + "' " + option);
            EXPECT_NE(text.find("usage: "), std::string::npos) << text;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_LE(line.size(), 80u) << line;
            }
        }
    }
}

}  // namespace
}  // namespace dovrin
