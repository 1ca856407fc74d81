// A display on a machine over a fresh temporary drive folder, for the display tests.
#pragma once

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "support/temp_folder.h"

namespace dovrin::test {

// The display starts in mode 12, the desktop's mode.
class DisplayFixture : public ::testing::Test {
protected:
    DisplayFixture() { display.setDisplayMode(DisplayMode::High16Colours); }

    // Counts the pixels of a colour on the whole screen.
    int countColour(int colour) const {
        int count = 0;
        for (uint8_t pixel : display.pixels()) {
            count += pixel == colour ? 1 : 0;
        }
        return count;
    }

    TempFolder drive{"tmp"};
    HeadlessHost host;
    Machine machine{host, drive.path()};
    DisplayDevice& display = machine.display;
};

}  // namespace dovrin::test
