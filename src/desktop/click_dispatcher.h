// What a mouse click on the desktop means, decided from the little it depends on: the
// windows' rectangles, the focus and the listing of \desk. The shell carries the answer out
// (Shell::dispatchClick): the beep first, then the action, then the one-second wait.
//
// Left clicks, the desktop focused: an icon of columns 1-3 launches its file; else a window's
// client band raises and focuses it; elsewhere nothing happens.
// Left clicks, a window focused: a title band raises the window and drags it; else a client
// band raises and focuses it; elsewhere the desktop takes the focus.
// Right clicks, the desktop focused: an icon of columns 1-2 shows its file in the text
// viewer; elsewhere nothing happens.
// Right clicks, a window focused: a title band closes its window (raised and focused first
// when it is not the focused one) and ends the window's script; elsewhere the desktop takes
// the focus.
// Both buttons at once mean nothing. Windows are tested from the top down, icons before
// windows, and the client band reaches 25 pixels below a window's bottom edge
// (window_geometry.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "accessories/directory_lister.h"
#include "windows/window_manager.h"

namespace dovrin {

struct ClickScene {
    struct Window {
        int16_t left = 0;
        int16_t top = 0;
        int16_t width = 0;
        int16_t height = 0;
    };
    // By position: 1 at the bottom, windowCount at the top. Position 0, the desktop's entry,
    // is never a window that a click hits.
    std::array<Window, WindowManager::kPositions> windows;
    int16_t windowCount = 0;
    int16_t focusedWindow = 0;  // 0 = the desktop
    const ListingTable& listing;
};

enum class ClickKind : uint8_t {
    Nothing,
    LaunchFile,  // run or load the file; a second one-second wait follows
    ViewFile,    // the file in the text viewer
    RaiseAndFocus,
    RaiseAndDrag,
    RaiseAndClose,  // raise and focus the window, then close it as Close does
    Close,          // close the focused window, free the current script, focus the top window
    FocusDesktop,
};

struct ClickAction {
    ClickKind kind = ClickKind::Nothing;
    int16_t position = 0;  // the window of the Raise... kinds and Close
    // The file in \desk for LaunchFile and ViewFile. A launch takes the entry's first word as
    // the name, so a name with a blank inside it ends there ("MY FILE  BAS" launches MY.BAS);
    // the viewer takes the icon's label (MY FILE.BAS).
    std::string fileName;
    bool operator==(const ClickAction&) const = default;
};

// `buttons` holds the mouse button bits as the shared values keep them.
ClickAction decideClick(const ClickScene& scene, int16_t x, int16_t y, int16_t buttons);

}  // namespace dovrin
