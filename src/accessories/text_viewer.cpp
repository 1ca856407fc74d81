// The text viewer: the file read into its line table, the page, the key loop and the
// screen given back.
#include "accessories/text_viewer.h"

#include <algorithm>

#include "machine/keys.h"
#include "machine/machine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

constexpr std::string_view kTitle = "Lookpage 0.0.1             by                   quillanverto";
constexpr std::string_view kFileLabel = "file : ";
constexpr std::string_view kHelp = "arrows keys up/down scroll text       escape key to quit";
constexpr std::size_t kFirstBlanks = 56;  // what the first page writes over each line row
constexpr int kFullLineRows = 21;
constexpr std::string_view kEscape = keyText(Key::Escape);
constexpr std::string_view kCursorUp = keyText(Key::CursorUp);
constexpr std::string_view kCursorDown = keyText(Key::CursorDown);

int rowsFor(std::size_t length, int columns) {
    return std::max(1, static_cast<int>((length + static_cast<std::size_t>(columns) - 1) /
                                        static_cast<std::size_t>(columns)));
}

}  // namespace

ViewerLayout viewerLayout(int textRows, int textColumns) {
    ViewerLayout layout;
    layout.columns = std::max(1, textColumns);
    if (textRows >= 28) {
        return layout;
    }
    // The title and the help line wrap in a narrow grid; the path goes right below the
    // title and the help line to the bottom rows.
    layout.titleRow = 1;
    layout.pathRow = layout.titleRow + rowsFor(kTitle.size(), layout.columns);
    layout.firstLineRow = layout.pathRow + 1;
    layout.helpRow = std::max(1, textRows - rowsFor(kHelp.size(), layout.columns) + 1);
    layout.lineRows = std::clamp(layout.helpRow - layout.firstLineRow, 0, kFullLineRows);
    layout.helpLineEnd = false;
    return layout;
}

TextViewer::TextViewer(Machine& machine, WindowManager& windows, SharedValues& values)
    : machine_(machine), windows_(windows), values_(values) {}

void TextViewer::printRow(int row, std::string_view text, LineEnd lineEnd) {
    DisplayDevice& display = machine_.display;
    display.setTextCursor(row, 1);
    display.printText(text.substr(0, static_cast<std::size_t>(layout_.columns)), lineEnd);
}

void TextViewer::redrawLines(int previousShift) {
    for (int k = 0; k < layout_.lineRows; ++k) {
        const int row = layout_.firstLineRow + k;
        const int previous = viewOffset_ + k + previousShift;
        const std::size_t blanks = previous >= 0 && previous < kLines
                                       ? lines_[static_cast<std::size_t>(previous)].size() + 1
                                       : 1;
        printRow(row, std::string(blanks, ' '), LineEnd::No);
        printRow(row, lines_[static_cast<std::size_t>(viewOffset_ + k)], LineEnd::Yes);
    }
}

int TextViewer::readLines(std::string_view path) {
    DosServices& dos = machine_.dos;
    lines_.fill(std::string());
    // Line i is the file's line i + 1; lines after the 61st are not read.
    int lineCount = 0;
    const int handle = dos.openInputFile(path);
    if (handle != 0) {
        lines_[0] = dos.readLine(handle);
        lineCount = 1;
        while (lineCount < kLines && !dos.atEndOfFile(handle)) {
            lines_[static_cast<std::size_t>(lineCount++)] = dos.readLine(handle);
        }
        dos.closeFile(handle);
    }
    return lineCount;
}

void TextViewer::drawHeadings(std::string_view path) {
    DisplayDevice& display = machine_.display;
    display.clearScreen();
    layout_ = viewerLayout(display.textRows(), display.textColumns());
    // The title, the path and the help line wrap where the grid is narrower than they are.
    display.setTextCursor(layout_.titleRow, 1);
    display.printText(kTitle, LineEnd::Yes);
    display.setTextCursor(layout_.pathRow, 1);
    display.printText(kFileLabel, LineEnd::No);
    display.printText(path, LineEnd::Yes);
    // In the small grid the help line ends in the last row, where a line end would scroll the
    // page up.
    display.setTextCursor(layout_.helpRow, 1);
    display.printText(kHelp, layout_.helpLineEnd ? LineEnd::Yes : LineEnd::No);
}

void TextViewer::viewTextFile(std::string_view path) {
    MouseDriver& mouse = machine_.mouse;
    DosServices& dos = machine_.dos;
    Clock& clock = machine_.clock;

    mouse.mouseHide();
    if (!windows_.saveWholeScreen()) {
        machine_.host.showMessage("dovrin: the screen could not be saved to tmp, so " +
                                  dos.hostPathForMessage(path) + " is not shown");
        mouse.mouseShow();
        return;
    }
    dos.closeAllFiles();

    viewOffset_ = 0;
    const int lineCount = readLines(path);
    drawHeadings(path);
    // The page scrolls no further than the file's last line in its bottom row, and never past
    // line 20 in the top row: a short file keeps its page under the cursor keys.
    const auto maxViewOffset =
        static_cast<int16_t>(std::clamp(lineCount - layout_.lineRows, 0, int{kMaxViewOffset}));
    for (int k = 0; k < layout_.lineRows; ++k) {
        printRow(layout_.firstLineRow + k, std::string(kFirstBlanks, ' '), LineEnd::Yes);
        printRow(layout_.firstLineRow + k, lines_[static_cast<std::size_t>(k)], LineEnd::Yes);
    }

    for (;;) {
        // Waits for a key without taking it; the poll then takes it.
        clock.sleepSeconds(0);
        const std::string key = machine_.keyboard.pollKey();
        if (key == kEscape) {
            break;
        }
        if (key == kCursorUp) {
            viewOffset_ =
                std::clamp<int16_t>(static_cast<int16_t>(viewOffset_ - 1), 0, maxViewOffset);
            redrawLines(+1);
        } else if (key == kCursorDown) {
            viewOffset_ =
                std::clamp<int16_t>(static_cast<int16_t>(viewOffset_ + 1), 0, maxViewOffset);
            redrawLines(-1);
        }
    }

    windows_.restoreWholeScreen();
    mouse.mouseShow();
    values_.noteActivity(clock);
}

}  // namespace dovrin
