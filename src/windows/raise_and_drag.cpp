// Raising a window to the top and carrying the top window with the mouse. Both work only
// with the backing files and the two buffers: the windows are taken off the screen from the
// top down, the table changes, and they go back from the bottom up, so that no script ever
// redraws anything.
#include <algorithm>
#include <string>

#include "machine/machine.h"
#include "machine/screen_geometry.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

// The carried window is shown, and follows the pointer, in steps of this length.
constexpr double kDragStepSeconds = 0.3;
// The pause after the pick-up, for the user to let go of the button that started the drag.
constexpr double kPickUpSeconds = 1;
// In mode 12 a dragged window stays inside the 640x480 screen.
constexpr int kLastDesktopColumn = screen_geometry::kLastColumn;
constexpr int kLastDesktopRow = screen_geometry::kLastRow;

// A corner moved by a mouse step stays in 16 bits: a window carried ever further off the
// screen stops at the bound instead of wrapping round to the other side.
int16_t saturatedCorner(int16_t corner, int step) {
    return static_cast<int16_t>(std::clamp(corner + step, -32768, 32767));
}

}  // namespace

void WindowManager::raiseFocusedWindow() {
    const int focused = values_.focusedWindow();
    const int top = std::min<int>(values_.windowCount(), kPositions - 1);
    // The top window is already on top; the desktop is never raised.
    if (focused < 1 || focused >= top) {
        return;
    }
    machine_.mouse.mouseHide();
    if (takeWindowsOff(top, 1)) {
        exchangeWindows(focused, top);
        // The front files must follow the windows; if they cannot, the windows go back in
        // their old order, so the table still describes the screen.
        if (!exchangeFrontFiles(focused, top)) {
            exchangeWindows(focused, top);
        }
        putWindowsBack(1, top);
    }
    machine_.mouse.mouseShow();
}

bool WindowManager::takeWindowsOff(int top, int bottom) {
    DisplayDevice& display = machine_.display;
    for (int position = top; position >= bottom; --position) {
        const WindowSlot& slot = windows[static_cast<std::size_t>(position)];
        if (slot.owner == 0) {
            continue;
        }
        sizeBuffersFor(slot);
        // The front file takes the window's present look, with everything its script drew.
        const std::string frontFile = frontFileName(position);
        const std::string backFile = backFileName(position);
        bool failed = false;
        if (!display.captureImage(slot.left, slot.top, slot.left + slot.width,
                                  slot.top + slot.height, frontBuffer) ||
            !display.saveImageFile(frontFile, frontBuffer)) {
            reportFileError("write", frontFile, "the window is not raised");
            failed = true;
        } else if (!display.loadImageFile(backFile, backBuffer) ||
                   !display.putImage(slot.left, slot.top, backBuffer, PutMode::Replace)) {
            reportFileError("read", backFile, "the window is not raised");
            failed = true;
        }
        releaseBuffers();
        if (failed) {
            // This window is still on the screen and the screen under the ones above it has
            // not changed since they came off, so their fresh front files put them back.
            putWindowsBack(position + 1, top);
            return false;
        }
    }
    return true;
}

void WindowManager::putWindowsBack(int bottom, int top) {
    DisplayDevice& display = machine_.display;
    for (int position = bottom; position <= top; ++position) {
        WindowSlot& slot = windows[static_cast<std::size_t>(position)];
        if (slot.owner == 0) {
            continue;
        }
        sizeBuffersFor(slot);
        const int right = slot.left + slot.width;
        const int bottomRow = slot.top + slot.height;
        const std::string backFile = backFileName(position);
        if (!display.captureImage(slot.left, slot.top, right, bottomRow, backBuffer) ||
            !display.saveImageFile(backFile, backBuffer)) {
            // The window goes back all the same; only its close will find the old file.
            reportFileError("write", backFile, "closing the window may leave a wrong picture");
        }
        const std::string frontFile = frontFileName(position);
        if (!display.loadImageFile(frontFile, frontBuffer) ||
            !display.putImage(slot.left, slot.top, frontBuffer, PutMode::Replace)) {
            // Its picture is lost, but a fresh frame keeps the window on the screen where the
            // table has it, so it can still be raised, moved and closed.
            reportFileError("read", frontFile, "the window is drawn anew, empty");
            drawWindowFrame(position, slot.left, slot.top, right, bottomRow, 7, slot.title,
                            slot.kind);
        }
        releaseBuffers();
    }
}

bool WindowManager::exchangeFrontFiles(int first, int second) {
    DisplayDevice& display = machine_.display;
    const WindowSlot& a = windows[static_cast<std::size_t>(first)];
    const WindowSlot& b = windows[static_cast<std::size_t>(second)];
    const std::size_t elements =
        bufferElements(ImageBuffer::kWindowElements, std::max(a.width, b.width) + 1,
                       std::max(a.height, b.height) + 1);
    frontBuffer.resize(elements);
    backBuffer.resize(elements);
    const std::string firstFile = frontFileName(first);
    const std::string secondFile = frontFileName(second);
    bool exchanged = false;
    if (!display.loadImageFile(firstFile, frontBuffer)) {
        reportFileError("read", firstFile, "the window is not raised");
    } else if (!display.loadImageFile(secondFile, backBuffer)) {
        reportFileError("read", secondFile, "the window is not raised");
    } else if (!display.saveImageFile(secondFile, frontBuffer) ||
               !display.saveImageFile(firstFile, backBuffer)) {
        // Both pictures are still in the buffers: write them back under their own names, so
        // the windows can go back in their old order.
        reportFileError("write", secondFile + " or " + firstFile, "the window is not raised");
        display.saveImageFile(firstFile, frontBuffer);
        display.saveImageFile(secondFile, backBuffer);
    } else {
        exchanged = true;
    }
    releaseBuffers();
    return exchanged;
}

void WindowManager::exchangeWindows(int first, int second) {
    WindowSlot& a = windows[static_cast<std::size_t>(first)];
    WindowSlot& b = windows[static_cast<std::size_t>(second)];
    std::swap(a.owner, b.owner);
    std::swap(a.left, b.left);
    std::swap(a.top, b.top);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.title, b.title);
    std::swap(a.textX, b.textX);
    std::swap(a.textY, b.textY);
    std::swap(a.kind, b.kind);
    // retraceWait, caretShown and caretClock belong to the position and stay.
}

MouseStatus WindowManager::dragWindow() {
    MouseDriver& mouse = machine_.mouse;
    const int position = std::min<int>(values_.windowCount(), kPositions - 1);
    MouseStatus state;
    if (position < 1) {
        state = mouse.mouseState();
    } else {
        state = dragTopWindow(windows[static_cast<std::size_t>(position)], position);
    }
    values_.noteMouse(state);
    selectTopWindow();
    return state;
}

MouseStatus WindowManager::dragTopWindow(WindowSlot& slot, int position) {
    DisplayDevice& display = machine_.display;
    MouseDriver& mouse = machine_.mouse;
    sizeBuffersFor(slot);
    mouse.mouseHide();
    display.captureImage(slot.left, slot.top, slot.left + slot.width, slot.top + slot.height,
                         frontBuffer);
    const std::string backFile = backFileName(position);
    if (!display.loadImageFile(backFile, backBuffer)) {
        // Without the screen under it the window cannot leave its place.
        reportFileError("read", backFile, "the window stays where it is");
        releaseBuffers();
        mouse.mouseShow();
        return mouse.mouseState();
    }
    const int16_t startLeft = slot.left;
    const int16_t startTop = slot.top;
    const MouseStatus state = followPointer(slot);
    values_.noteActivity(machine_.clock);
    if (!display.saveImageFile(backFile, backBuffer)) {
        // The back file must describe the screen under the window. Clear the new place and
        // set the window down where it was picked up, whose screen that file still holds
        // (a write that fails does so before it changes the file, unless the disk fills).
        reportFileError("write", backFile, "the window goes back to where it was");
        display.putImage(slot.left, slot.top, backBuffer, PutMode::Replace);
        slot.left = startLeft;
        slot.top = startTop;
    }
    display.putImage(slot.left, slot.top, frontBuffer, PutMode::Replace);
    releaseBuffers();
    mouse.mouseShow();
    return state;
}

MouseStatus WindowManager::followPointer(WindowSlot& slot) {
    DisplayDevice& display = machine_.display;
    MouseDriver& mouse = machine_.mouse;
    MouseStatus state = mouse.mouseState();
    int16_t lastX = state.x;
    int16_t lastY = state.y;
    machine_.clock.sleepSeconds(kPickUpSeconds);
    // A button still held after the pause drops the window at the first step; one pressed
    // and let go during the pause does not.
    mouse.takeButtonPresses();

    // Click, move, click: the window follows the pointer while no button is held, and the
    // first step that finds a button down, or pressed since the step before, drops it. The
    // button is read only once a step, and a click is shorter than a step: without the
    // driver's press count most clicks would go unseen.
    for (;;) {
        display.putImage(slot.left, slot.top, frontBuffer, PutMode::ExclusiveOr);
        state = mouse.mouseState();
        if (state.buttons == 0) {
            state.buttons = mouse.takeButtonPresses();
        }
        if (state.x != lastX || state.y != lastY) {
            display.putImage(slot.left, slot.top, backBuffer, PutMode::Replace);
            moveCorner(slot, state.x - lastX, state.y - lastY);
            lastX = state.x;
            lastY = state.y;
            display.captureImage(slot.left, slot.top, slot.left + slot.width,
                                 slot.top + slot.height, backBuffer);
        }
        machine_.clock.waitUntil(machine_.clock.monotonicSeconds() + kDragStepSeconds);
        if (state.buttons != 0) {
            return state;
        }
    }
}

void WindowManager::moveCorner(WindowSlot& slot, int deltaX, int deltaY) const {
    slot.left = std::max<int16_t>(saturatedCorner(slot.left, deltaX), 0);
    slot.top = std::max<int16_t>(saturatedCorner(slot.top, deltaY), 0);
    // Only the desktop's own mode keeps the window on the screen; elsewhere it may go partly
    // off it, and is captured and put clipped there.
    if (values_.displayMode() == DisplayMode::High16Colours) {
        if (slot.left + slot.width > kLastDesktopColumn) {
            slot.left = static_cast<int16_t>(kLastDesktopColumn - slot.width);
        }
        if (slot.top + slot.height > kLastDesktopRow) {
            slot.top = static_cast<int16_t>(kLastDesktopRow - slot.height);
        }
    }
}

}  // namespace dovrin
