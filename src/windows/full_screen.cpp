// The full-screen view: the focused window alone in the 320x200 256-colour mode, its corner
// at the corner of the screen, while its script goes on drawing into it. The desktop waits
// in the six chunk files; the window's pixels cross between the modes one by one through
// the dump file \tmp\scr.tmp, since the two modes share no image layout.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

constexpr DisplayMode kViewMode = DisplayMode::Low256Colours;
constexpr DisplayMode kDesktopMode = DisplayMode::High16Colours;
constexpr const char* kDumpFile = "\\tmp\\scr.tmp";

// The dump holds one 16-bit little-endian colour per pixel of the window, column by column:
// for each x from the left edge to the right edge, every y from the top edge to the bottom.
// A 321 x 201 window gives 129042 bytes.
class PixelDump {
public:
    PixelDump(int columns, int rows)
        : rows_(std::max(rows, 0)),
          bytes_(static_cast<std::size_t>(std::max(columns, 0)) * rows_ * 2, 0) {}

    void set(int column, int row, int colour) {
        const std::size_t at = offset(column, row);
        bytes_[at] = static_cast<uint8_t>(colour & 0xFF);
        bytes_[at + 1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    }
    int get(int column, int row) const {
        const std::size_t at = offset(column, row);
        return bytes_[at] | (bytes_[at + 1] << 8);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::size_t offset(int column, int row) const {
        return (static_cast<std::size_t>(column) * rows_ + row) * 2;
    }

    int rows_;
    std::vector<uint8_t> bytes_;
};

// The window's pixels, read from the screen with its corner at (left, top).
PixelDump readWindow(const DisplayDevice& display, int left, int top, const WindowSlot& slot) {
    PixelDump dump(slot.width + 1, slot.height + 1);
    for (int x = 0; x <= slot.width; ++x) {
        for (int y = 0; y <= slot.height; ++y) {
            dump.set(x, y, display.getPixel(left + x, top + y));
        }
    }
    return dump;
}

}  // namespace

void WindowManager::toggleFullScreen() {
    if (values_.fullScreenActive() == 1) {
        leaveFullScreen();
    } else if (values_.focusedWindow() >= 1 && values_.focusedWindow() < kPositions) {
        enterFullScreen();
    }
}

void WindowManager::enterFullScreen() {
    DisplayDevice& display = machine_.display;
    const int position = values_.focusedWindow();
    WindowSlot& slot = windows[static_cast<std::size_t>(position)];
    machine_.mouse.mouseHide();
    // Without the chunk files the desktop could not come back after the view, so the view
    // does not open (saveWholeScreen has named the file).
    if (!saveWholeScreen()) {
        machine_.mouse.mouseShow();
        return;
    }
    const PixelDump dump = readWindow(display, slot.left, slot.top, slot);
    const std::string dumpFile = machine_.dos.currentPath() + kDumpFile;
    if (!machine_.dos.writeWholeFile(dumpFile, dump.bytes())) {
        // The view draws the window from memory and gives the part it cannot show back from
        // the chunk files, so it opens all the same.
        reportFileError("write", dumpFile, "the view opens without it");
    }

    display.setDisplayMode(kViewMode);
    savedLeft = slot.left;
    savedTop = slot.top;
    slot.left = 0;
    slot.top = 0;
    fullScreenPosition_ = position;
    for (int x = 0; x <= slot.width; ++x) {
        for (int y = 0; y <= slot.height; ++y) {
            display.setPixel(x, y, dump.get(x, y));
        }
    }
    // The pointer stays hidden for as long as the view shows.
    values_.showFullScreen(true);
}

void WindowManager::leaveFullScreen() {
    DisplayDevice& display = machine_.display;
    WindowSlot& slot = slotAt(fullScreenPosition_);
    // The pixels of the window that the 320x200 screen cannot show (column 320 and row 200 of
    // a 321 x 201 window) record 0 here and are not drawn back below: the restored desktop
    // gives them the colours they had before the view.
    const int viewWidth = display.width();
    const int viewHeight = display.height();
    const PixelDump dump = readWindow(display, 0, 0, slot);
    const std::string dumpFile = machine_.dos.currentPath() + kDumpFile;
    if (!machine_.dos.writeWholeFile(dumpFile, dump.bytes())) {
        // The drawing is still in memory, so nothing of it is lost.
        reportFileError("write", dumpFile, "the window is drawn back from memory");
    }

    display.setDisplayMode(kDesktopMode);
    restoreWholeScreen();
    slot.left = savedLeft;
    slot.top = savedTop;
    for (int x = 0; x <= slot.width && x < viewWidth; ++x) {
        for (int y = 0; y <= slot.height && y < viewHeight; ++y) {
            display.setPixel(slot.left + x, slot.top + y, dump.get(x, y));
        }
    }
    values_.showFullScreen(false);
    machine_.mouse.mouseShow();
    machine_.dos.deleteFiles(dumpFile);
}

}  // namespace dovrin
