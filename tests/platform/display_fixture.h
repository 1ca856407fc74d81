// A display on a machine over a fresh temporary drive folder, for the display tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/machine.h"

namespace dovrin::testing {

inline std::filesystem::path freshDriveFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "dovrin-display-" + std::to_string(::getpid()) + "-" +
                       test->test_suite_name() + "-" + test->name();
    for (char& c : name) {
        if (c == '/') {
            c = '-';
        }
    }
    const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "tmp");
    return root;
}

// The display starts in mode 12, the desktop's mode.
class DisplayFixture : public ::testing::Test {
protected:
    DisplayFixture() : root(freshDriveFolder()), machine(host, root) { display.setDisplayMode(12); }
    ~DisplayFixture() override { std::filesystem::remove_all(root); }

    // Counts the pixels of a colour on the whole screen.
    int countColour(int colour) const {
        int count = 0;
        for (uint8_t pixel : display.pixels()) {
            count += pixel == colour ? 1 : 0;
        }
        return count;
    }

    std::filesystem::path root;
    HeadlessHost host;
    Machine machine;
    DisplayDevice& display = machine.display;
};

}  // namespace dovrin::testing
