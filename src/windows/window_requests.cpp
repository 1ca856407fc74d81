// Opening and closing windows: the back file keeps the screen under a window, the front file
// its own picture, and the frame is drawn between the two captures.

#include "platform/machine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

// C++20 conversion to a narrower signed type is modular, which is the 16-bit wrap of the
// window coordinates.
int16_t wrap16(int value) {
    return static_cast<int16_t>(value);
}

}  // namespace

void WindowManager::windowRequest(std::string_view request, int16_t kind, int16_t left, int16_t top,
                                  int16_t width, int16_t height, std::string_view title,
                                  int16_t owner) {
    if (request == "open") {
        openWindow(kind, left, top, width, height, title, owner);
    } else if (request == "close") {
        closeWindow();
    } else if (request == "lclick") {
        machine_.sound.beep();
    }
}

void WindowManager::openWindow(int16_t kind, int16_t left, int16_t top, int16_t width,
                               int16_t height, std::string_view title, int16_t owner) {
    // The table has five window positions; a sixth window only beeps, so the counters keep
    // matching what is on the screen.
    if (windowCount >= kPositions - 1) {
        machine_.sound.beep();
        return;
    }
    if (fullScreenActive == 1) {
        toggleFullScreen();
    }
    machine_.mouse.mouseHide();

    const auto count = static_cast<int16_t>(windowCount + 1);
    int position = count;
    for (int candidate = 1; candidate <= count; ++candidate) {
        if (windows[static_cast<std::size_t>(candidate)].owner == 0) {
            position = candidate;
            break;
        }
    }
    // Cascade by the number of windows on the screen, not by the position.
    if (kind == 0 || kind == 2) {
        const int shift = 50 * (count - 1);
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
    const int16_t previousFocus = focusedWindow;
    windowCount = count;
    focusedWindow = static_cast<int16_t>(position);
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
        windowCount = static_cast<int16_t>(count - 1);
        focusedWindow = previousFocus;
    }
    releaseBuffers();
    machine_.mouse.mouseShow();
}

void WindowManager::closeWindow() {
    if (windowCount == 0 || focusedWindow == 0) {
        return;
    }
    if (fullScreenActive == 1) {
        toggleFullScreen();
    }
    machine_.mouse.mouseHide();
    WindowSlot& slot = slotAt(focusedWindow);
    const std::size_t elements =
        bufferElements(ImageBuffer::kWindowElements, slot.width + 1, slot.height + 1);
    frontBuffer.resize(elements);
    backBuffer.resize(elements);

    // A back file that cannot be read leaves the window where it is, still in the table, so
    // the table goes on describing the screen. The desktop takes the focus all the same:
    // otherwise every later Escape would meet the same window again, and the user could
    // never reach the desktop's Escape that ends the shell.
    const std::string backFile = backFileName(focusedWindow);
    if (!machine_.display.loadImageFile(backFile, backBuffer) ||
        !machine_.display.putImage(slot.left, slot.top, backBuffer, PutMode::Replace)) {
        reportFileError("read", backFile, "the window stays open");
        focusedWindow = 0;
    } else {
        slot.owner = 0;
        windowCount = static_cast<int16_t>(windowCount - 1);
        focusedWindow = static_cast<int16_t>(focusedWindow - 1);
    }
    releaseBuffers();
    machine_.mouse.mouseShow();
}

// Opening a window leaves every script's pending input alone: the flag belongs to script
// slots, not to z-order positions, and the script that opens the window is executing
// "newwin", so it has no input pending.
void WindowManager::drawWindowFrame(int position, int x1, int y1, int x2, int y2, int colour,
                                    std::string_view title, int16_t kind) {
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

    display.fillBox(x1, y1, x2, y2, colour);
    display.drawBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, colour + 1);
    display.drawLine(x1 + 1, y1 + 1, x1 + 1, y2 - 1, 15);
    display.drawLine(x1 + 1, y1 + 1, x2 - 1, y1 + 1, 15);

    // The title bar, outlined black on the top and left and white on the right and bottom.
    display.fillBox(x1 + 4, y1 + 4, x2 - 4, y1 + 22, 14);
    display.drawBox(x1 + 4, y1 + 4, x2 - 3, y1 + 23, 0);
    display.drawLine(x2 - 3, y1 + 4, x2 - 3, y1 + 22, 15);
    display.drawLine(x1 + 4, y1 + 23, x2 - 3, y1 + 23, 15);

    // The grey shadow first, then the black title two pixels up and to the left of it.
    drawText(wrap16(x1 + 8), wrap16(y1 + 11), title, 7, 0);
    drawText(wrap16(x1 + 6), wrap16(y1 + 9), title, 0, 0);

    if (kind == 0) {
        display.fillBox(x1 + 4, y1 + 24, x2 - 4, y2 - 4, 0);
        slot.textX = 2;
        slot.textY = 25;
    } else if (kind == 2) {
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
