// The text viewer: any file shown as a page of text lines over the whole screen, scrolled
// with the cursor keys, until Escape gives the screen back exactly as it was.
//
// The page in the 80 x 30 text grid of the 640 x 480 mode (rows from 1):
//
//   row 1      "Lookpage 0.0.1             by                   quillanverto"
//   row 3      "file : " and the file's path
//   rows 5-25  21 lines of the file, from line viewOffset on (viewOffset 0-20, and no further
//              than puts the file's last line in row 25)
//   row 28     "arrows keys up/down scroll text       escape key to quit"
//
// A grid of fewer than 28 rows (the 40 x 25 grid of modes 7 and 13) has no room for that: the
// title fills rows 1-2 there, the path row 3, the file's lines rows 4-23 (20 of them) and the
// help line rows 24-25, so it stays in sight. Lines wider than the grid are cut at its last
// column, so no line spills into the rows below it or scrolls the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/display_device.h"

namespace dovrin {

class Machine;
class WindowManager;
class SharedValues;

// Where the parts of the page stand in a text grid of the given size.
struct ViewerLayout {
    int titleRow = 1;
    int pathRow = 3;
    int firstLineRow = 5;
    int lineRows = 21;  // file lines shown at once
    int helpRow = 28;
    bool helpLineEnd = true;  // false where the help line reaches the last row
    int columns = 80;
};

ViewerLayout viewerLayout(int textRows, int textColumns);

class TextViewer {
public:
    static constexpr int kLines = 61;  // lines kept of a file; only 0-40 can be shown
    static constexpr int16_t kMaxViewOffset = 20;

    TextViewer(Machine& machine, WindowManager& windows, SharedValues& values);

    // Shows the file (a full DOS path) until Escape; the desktop loop stands still meanwhile.
    // A file that cannot be opened, an empty one or a folder shows an empty page. When the
    // screen cannot be saved to tmp the viewer does not open, since it could not give the
    // screen back.
    void viewTextFile(std::string_view path);

private:
    // Prints a text at column 1 of a row, cut to the grid's width.
    void printRow(int row, std::string_view text, LineEnd lineEnd);
    // The file's first lines into lines_, emptied first; how many were read.
    int readLines(std::string_view path);
    // The cleared screen with the title, the file's path and the help line.
    void drawHeadings(std::string_view path);
    // Every shown row after a scroll. Row k first gets as many blanks as line
    // viewOffset + k + previousShift has characters, plus one: the line it showed before the
    // scroll (+1 after up, -1 after down).
    void redrawLines(int previousShift);

    Machine& machine_;
    WindowManager& windows_;
    SharedValues& values_;
    std::array<std::string, kLines> lines_;
    int16_t viewOffset_ = 0;
    ViewerLayout layout_;
};

}  // namespace dovrin
