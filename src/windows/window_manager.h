// The window table with the desktop at position 0 and up to five windows above it, the two
// image buffers, the backing files under \tmp, and the operations on them: open and close,
// raise and drag, the full-screen view, the whole-screen save and restore, and
// window-relative text.
//
// A backing file that cannot be written or read abandons the operation with a message, and
// the table keeps describing what is on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/image_buffer.h"
#include "machine/mouse_driver.h"
#include "machine/shared_values.h"
#include "windows/window_geometry.h"

namespace dovrin {

class Machine;

struct WindowSlot {
    int16_t left = 0;    // screen x of the top-left corner
    int16_t top = 0;     // screen y of the top-left corner
    int16_t width = 0;   // covers columns left .. left + width
    int16_t height = 0;  // covers rows top .. top + height
    std::string title;
    WindowKind kind = WindowKind::Text;
    int16_t textX = 0;        // text cursor, pixels from the left edge
    int16_t textY = 0;        // text cursor, pixels from the top edge
    int16_t owner = 0;        // script slot 1-5 that opened it; 0 = position free
    int16_t retraceWait = 0;  // a drawing statement waits for the retrace first
    int16_t caretShown = 0;   // the input caret is drawn
    float caretClock = 0;     // seconds since midnight of the last caret toggle
};

class WindowManager {
public:
    static constexpr int kPositions =
        SharedValues::kWindowPositions + 1;  // 0 the desktop, 1-5 windows, 1 at the bottom

    WindowManager(Machine& machine, SharedValues& values);

    // The focus, the window count and whether the full-screen view shows are shared values.
    std::array<WindowSlot, kPositions> windows;
    int16_t savedLeft = 0;  // the focused window's corner before the view moved it
    int16_t savedTop = 0;
    ImageBuffer frontBuffer;
    ImageBuffer backBuffer;

    // Sets the desktop entry to 0, 0, 639 x 479.
    void setDesktopEntry();

    // currentPath + "\tmp\back " + n and currentPath + "\tmp\front " + n.
    std::string backFileName(int position) const;
    std::string frontFileName(int position) const;

    // Focuses the highest occupied position (or keeps the focus when there is none) and makes
    // its owner the current script.
    void selectTopWindow();

    // Opens a window that belongs to owner as the top and focused window; kinds Text and
    // Canvas cascade by the number of windows on the screen. With five windows on the screen
    // it only beeps. Ends the full-screen view first.
    void openWindow(WindowKind kind, int16_t left, int16_t top, int16_t width, int16_t height,
                    std::string_view title, int16_t owner);
    // Puts the screen under the focused window back and frees its position; the focus goes
    // one position down. Nothing happens while the desktop has the focus. Ends the
    // full-screen view first. The caller decides which script becomes current.
    void closeFocusedWindow();

    // Brings the focused window to the top by exchanging it with the top window (A, B, C
    // with A focused gives C, B, A), through the backing files; every window keeps its
    // look. focusedWindow is left as it was: the caller focuses windowCount.
    void raiseFocusedWindow();

    // Carries the top window with the mouse: a one-second pause to let go of the button that
    // picked it up, then every 0.3 s the window shows in exclusive-or at its place and
    // follows the pointer's movement, until a button is down after a step. In mode 12 the
    // window stays on the screen. Saves the screen under its new place, restarts the idle
    // clock and ends with selectTopWindow. Returns the last mouse state read (also left in
    // the shared mouse values), so the caller sees the click that dropped the window.
    MouseStatus dragWindow();

    // The full-screen view of the focused window in mode 13: on when it is off and a window
    // has the focus, off when it is on; otherwise nothing. The view keeps the desktop in the
    // chunk files and carries the window's pixels across through \tmp\scr.tmp.
    void toggleFullScreen();

    // Records the rectangle and title of position p (window positions 1-5 only) and draws the
    // frame.
    void drawWindowFrame(int position, int x1, int y1, int x2, int y2, int colour,
                         std::string_view title, WindowKind kind);

    // The six chunk files \tmp\scr1.tmp .. \tmp\scr6.tmp. False when a file cannot be
    // written or read (reported through the host's messages); the other chunks are still done. The
    // restore closes every open file first. Neither hides or shows the pointer.
    bool saveWholeScreen();
    bool restoreWholeScreen();

    // drawBitmapText relative to the window at a z-order position (0 = screen coordinates).
    void drawText(int16_t x, int16_t y, std::string_view text, int colour, int position);

private:
    // The halves of toggleFullScreen.
    void enterFullScreen();
    void leaveFullScreen();
    // Takes the windows from `top` down to `bottom` off the screen, saving each one's front
    // file first. False when a file fails; the windows above the failed one are back.
    bool takeWindowsOff(int top, int bottom);
    // Puts the windows from `bottom` up to `top` back from their front files, saving the
    // screen under each into its back file first. A front file that cannot be read gets its
    // frame drawn anew, so the screen still shows every window of the table.
    void putWindowsBack(int bottom, int top);
    // Exchanges the contents of the front files of two positions. False, with both files as
    // they were where that can be done, when a file fails.
    bool exchangeFrontFiles(int first, int second);
    // Exchanges the window fields of two positions; the per-position command states stay.
    void exchangeWindows(int first, int second);
    // The first position without an owner below `count`, the new window count; else `count`.
    int freePosition(int16_t count) const;
    // The steps of dragWindow: the top window at `position` picked up, moved with the pointer
    // until a click and set down with its back file saved; the pointer's state at the click.
    MouseStatus dragTopWindow(WindowSlot& slot, int position);
    // Moves the picked-up window with the pointer in steps until a button is pressed.
    MouseStatus followPointer(WindowSlot& slot);
    // The window's corner moved by the pointer's motion, kept on the screen's top and left
    // edges, and in the desktop's own mode within its last column and row.
    void moveCorner(WindowSlot& slot, int deltaX, int deltaY) const;
    // Both buffers sized for a window image of the slot's size.
    void sizeBuffersFor(const WindowSlot& slot);
    // The entry at a position; the desktop entry for a number outside 0-5.
    WindowSlot& slotAt(int position);
    // Elements a buffer needs for an image of the given size in the current mode, at least
    // the minimum the operation names.
    std::size_t bufferElements(std::size_t minimumElements, int widthPixels,
                               int heightPixels) const;
    // Both buffers back to one element, freeing their memory between operations.
    void releaseBuffers();
    // One line through the host's messages naming the backing file in host terms, what could
    // not be done with it and what follows.
    void reportFileError(std::string_view action, const std::string& dosPath,
                         std::string_view consequence) const;

    Machine& machine_;
    SharedValues& values_;
    int fullScreenPosition_ = 0;  // the position whose window the full-screen view shows
};

}  // namespace dovrin
