// A boot script on a headless shell, stepped one main-loop pass at a time, for the tests of
// the drawing, text, input and window statements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/font.h"
#include "support/test_drive.h"

namespace dovrin::test {

class CommandTest : public ::testing::Test {
protected:
    // Writes the boot script and brings the shell up to its first main-loop pass, which
    // runs the marker line 0.
    void start(const std::vector<std::string>& lines, HeadlessOptions options = {}) {
        drive.writeBootScript(lines);
        run.emplace(drive, options);
        run->startDesktop();
    }

    // One main-loop pass runs one statement of the current script.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            run->pass();
        }
    }

    // Whether every set bit of the 8x8 glyphs of the text is on the screen in the colour,
    // the text's reference point at screen (x, y): the first glyph's leftmost column is x + 7.
    bool textDrawnAt(int x, int y, std::string_view text, int colour) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int code = static_cast<unsigned char>(text[i]);
            for (int row = 0; row < 8; ++row) {
                const uint8_t bits = romFontRow(code, row);
                for (int bit = 7; bit >= 0; --bit) {
                    const int column = x + 7 + 8 * static_cast<int>(i) + (7 - bit);
                    if ((bits >> bit & 1) != 0 && pixel(column, y + row) != colour) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // How many pixels of the rectangle (corners included) have the colour.
    int countColour(int x1, int y1, int x2, int y2, int colour) {
        int count = 0;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                count += pixel(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }

    Shell& shell() { return run->shell; }
    DisplayDevice& display() { return run->shell.machine.display; }
    WindowSlot& window(int position) { return run->shell.windows.windows[position]; }
    ScriptSlot& slot(int number = 1) { return run->shell.scripts.slot(number); }
    int pixel(int x, int y) { return display().getPixel(x, y); }

    // The key is taken by the keyboard poll of the next pass.
    void pressKey(char key) { run->host.scheduleKey(run->host.now(), asciiKey(key)); }

    TestDrive drive;
    std::optional<ShellRun> run;
};

}  // namespace dovrin::test
