// The window table itself: the desktop entry, the backing-file names, the focus walk, the
// buffer sizing and messages shared by every operation, and text drawn relative to a window.
#include "windows/window_manager.h"

#include <algorithm>
#include <string>

#include "machine/bitmap_text.h"
#include "machine/machine.h"
#include "machine/screen_geometry.h"

namespace dovrin {

WindowManager::WindowManager(Machine& machine, SharedValues& values)
    : machine_(machine), values_(values) {}

void WindowManager::setDesktopEntry() {
    WindowSlot& desktop = windows[0];
    desktop.left = 0;
    desktop.top = 0;
    desktop.width = screen_geometry::kLastColumn;
    desktop.height = screen_geometry::kLastRow;
}

std::string WindowManager::backFileName(int position) const {
    return machine_.dos.currentPath() + "\\tmp\\back " + std::to_string(position);
}

std::string WindowManager::frontFileName(int position) const {
    return machine_.dos.currentPath() + "\\tmp\\front " + std::to_string(position);
}

void WindowManager::selectTopWindow() {
    for (int position = std::min<int>(values_.windowCount(), kPositions - 1); position >= 1;
         --position) {
        if (windows[static_cast<std::size_t>(position)].owner != 0) {
            values_.moveFocus(static_cast<int16_t>(position));
            break;
        }
    }
    values_.makeScriptCurrent(slotAt(values_.focusedWindow()).owner);
}

void WindowManager::drawText(int16_t x, int16_t y, std::string_view text, int colour,
                             int position) {
    TextOrigin origin;
    if (position >= 1 && position < kPositions) {
        origin.left = windows[static_cast<std::size_t>(position)].left;
        origin.top = windows[static_cast<std::size_t>(position)].top;
    }
    drawBitmapText(machine_.display, machine_.mouse, origin, x, y, text, colour);
}

WindowSlot& WindowManager::slotAt(int position) {
    if (position < 0 || position >= kPositions) {
        return windows[0];
    }
    return windows[static_cast<std::size_t>(position)];
}

std::size_t WindowManager::bufferElements(std::size_t minimumElements, int widthPixels,
                                          int heightPixels) const {
    // In mode 12 a 321 x 201 window fills the minimum exactly. Mode 13 packs a byte a pixel,
    // so its images need about twice the room; the buffer grows to fit them rather than
    // refusing every window of a desktop configured for that mode.
    const std::size_t bytes = machine_.display.imageBytes(widthPixels, heightPixels);
    return std::max(minimumElements, (bytes + 1) / 2);
}

void WindowManager::sizeBuffersFor(const WindowSlot& slot) {
    const std::size_t elements =
        bufferElements(ImageBuffer::kWindowElements, slot.width + 1, slot.height + 1);
    frontBuffer.resize(elements);
    backBuffer.resize(elements);
}

void WindowManager::releaseBuffers() {
    frontBuffer.resize(1);
    backBuffer.resize(1);
}

}  // namespace dovrin
