// Opening and closing windows: the back file keeps the screen under a window, the front file
// its own picture, and the frame is drawn between the two captures.

#include "machine/machine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

namespace geometry = window_geometry;

// C++20 conversion to a narrower signed type is modular, which is the 16-bit wrap of the
// window coordinates.
int16_t wrap16(int value) {
    return static_cast<int16_t>(value);
}

}  // namespace

void WindowManager::openWindow(WindowKind kind, int16_t left, int16_t top, int16_t width,
                               int16_t height, std::string_view title, int16_t owner) {
    // The table has five window positions; a sixth window only beeps, so the counters keep
    // matching what is on the screen.
    if (values_.windowCount() >= kPositions - 1) {
        machine_.sound.beep();
        return;
    }
    if (values_.fullScreenActive() == 1) {
        toggleFullScreen();
    }
    machine_.mouse.mouseHide();

    const auto count = static_cast<int16_t>(values_.windowCount() + 1);
    const int position = freePosition(count);
    // Cascade by the number of windows on the screen, not by the position.
    if (kind == WindowKind::Text || kind == WindowKind::Canvas) {
        const int shift = geometry::kCascadeStep * (count - 1);
        left = wrap16(left + shift);
        top = wrap16(top + shift);
    }
    const int right = left + width;
    const int bottom = top + height;

    const std::size_t elements =
        bufferElements(ImageBuffer::kWindowElements, width + 1, height + 1);
    frontBuffer.resize(elements);
    backBuffer.resize(elements);

    // The table changes only once the screen under the window is safely on disk, so a
    // failure here leaves no trace.
    const std::string backFile = backFileName(position);
    if (!machine_.display.captureImage(left, top, right, bottom, backBuffer) ||
        !machine_.display.saveImageFile(backFile, backBuffer)) {
        reportFileError("write", backFile, "the window is not opened");
        releaseBuffers();
        machine_.mouse.mouseShow();
        return;
    }

    const WindowSlot previousSlot = windows[static_cast<std::size_t>(position)];
    const int16_t previousFocus = values_.focusedWindow();
    values_.windowOpened(static_cast<int16_t>(position));
    WindowSlot& slot = windows[static_cast<std::size_t>(position)];
    slot.owner = owner;
    slot.kind = kind;
    drawWindowFrame(position, left, top, right, bottom, 7, title, kind);

    const std::string frontFile = frontFileName(position);
    if (!machine_.display.captureImage(left, top, right, bottom, frontBuffer) ||
        !machine_.display.saveImageFile(frontFile, frontBuffer)) {
        // Without its front file the window could not be raised later: take it off the
        // screen again and give the position back as it was.
        reportFileError("write", frontFile, "the window is not opened");
        machine_.display.putImage(left, top, backBuffer, PutMode::Replace);
        windows[static_cast<std::size_t>(position)] = previousSlot;
        values_.restoreWindows(static_cast<int16_t>(count - 1), previousFocus);
    }
    releaseBuffers();
    machine_.mouse.mouseShow();
}

int WindowManager::freePosition(int16_t count) const {
    for (int candidate = 1; candidate < count; ++candidate) {
        if (windows[static_cast<std::size_t>(candidate)].owner == 0) {
            return candidate;
        }
    }
    return count;
}

void WindowManager::closeFocusedWindow() {
    const int16_t focused = values_.focusedWindow();
    if (values_.windowCount() == 0 || focused == 0) {
        return;
    }
    if (values_.fullScreenActive() == 1) {
        toggleFullScreen();
    }
    machine_.mouse.mouseHide();
    WindowSlot& slot = slotAt(focused);
    const std::size_t elements =
        bufferElements(ImageBuffer::kWindowElements, slot.width + 1, slot.height + 1);
    frontBuffer.resize(elements);
    backBuffer.resize(elements);

    // A back file that cannot be read leaves the window where it is, still in the table, so
    // the table goes on describing the screen. The desktop takes the focus all the same:
    // otherwise every later Escape would meet the same window again, and the user could
    // never reach the desktop's Escape that ends the shell.
    const std::string backFile = backFileName(focused);
    if (!machine_.display.loadImageFile(backFile, backBuffer) ||
        !machine_.display.putImage(slot.left, slot.top, backBuffer, PutMode::Replace)) {
        reportFileError("read", backFile, "the window stays open");
        values_.moveFocus(0);
    } else {
        slot.owner = 0;
        values_.windowClosed();
    }
    releaseBuffers();
    machine_.mouse.mouseShow();
}

// Opening a window leaves every script's pending input alone: the flag belongs to script
// slots, not to z-order positions, and the script that opens the window is executing
// "newwin", so it has no input pending.
void WindowManager::drawWindowFrame(int position, int x1, int y1, int x2, int y2, int colour,
                                    std::string_view title, WindowKind kind) {
    DisplayDevice& display = machine_.display;
    machine_.mouse.mouseHide();

    // Only window positions are recorded; the desktop entry keeps its rectangle.
    WindowSlot scratch;
    WindowSlot& slot = position >= 1 && position < kPositions
                           ? windows[static_cast<std::size_t>(position)]
                           : scratch;
    slot.left = wrap16(x1);
    slot.top = wrap16(y1);
    slot.width = wrap16(x2 - x1);
    slot.height = wrap16(y2 - y1);
    slot.title = title;

    const int edge = geometry::kEdgeInset;
    display.fillBox(x1, y1, x2, y2, colour);
    display.drawBox(x1 + edge, y1 + edge, x2 - edge, y2 - edge, colour + 1);
    display.drawLine(x1 + edge, y1 + edge, x1 + edge, y2 - edge, 15);
    display.drawLine(x1 + edge, y1 + edge, x2 - edge, y1 + edge, 15);

    // The title bar, outlined black on the top and left and white on the right and bottom.
    const int bar = geometry::kTitleBarInset;
    const int barBottom = y1 + geometry::kTitleBarBottom;
    const int outlineRight = x2 - geometry::kTitleOutlineRightInset;
    const int outlineBottom = y1 + geometry::kTitleOutlineBottom;
    display.fillBox(x1 + bar, y1 + bar, x2 - bar, barBottom, 14);
    display.drawBox(x1 + bar, y1 + bar, outlineRight, outlineBottom, 0);
    display.drawLine(outlineRight, y1 + bar, outlineRight, barBottom, 15);
    display.drawLine(x1 + bar, outlineBottom, outlineRight, outlineBottom, 15);

    // The grey shadow first, then the black title two pixels up and to the left of it.
    drawText(wrap16(x1 + geometry::kTitleShadowX), wrap16(y1 + geometry::kTitleShadowY), title, 7,
             0);
    drawText(wrap16(x1 + geometry::kTitleTextX), wrap16(y1 + geometry::kTitleTextY), title, 0, 0);

    if (kind == WindowKind::Text) {
        display.fillBox(x1 + geometry::kClientInset, y1 + geometry::kClientTop,
                        x2 - geometry::kClientInset, y2 - geometry::kClientInset, 0);
        slot.textX = geometry::kTextOriginX;
        slot.textY = geometry::kTextOriginY;
    } else if (kind == WindowKind::Canvas) {
        display.fillBox(x1, y1, x2, y2, 0);
    }
    machine_.mouse.mouseShow();
}

void WindowManager::reportFileError(std::string_view action, const std::string& dosPath,
                                    std::string_view consequence) const {
    machine_.host.showMessage("dovrin: cannot " + std::string(action) + " the backing file " +
                              machine_.dos.hostPathForMessage(dosPath) + "; " +
                              std::string(consequence));
}

}  // namespace dovrin
