// The click dispatcher: a mouse click on the desktop's icons, on a window's title bar or on a
// window, by the button and by whether the desktop or a window has the focus.
#include "desktop/desktop_icons.h"
#include "desktop/shell.h"
#include "script/tokenizer.h"
#include "windows/window_geometry.h"

namespace dovrin {

namespace {

constexpr int16_t kLeftButton = mouseButtonBit(MouseButton::Left);
constexpr int16_t kRightButton = mouseButtonBit(MouseButton::Right);
// Left clicks find the icons of the first three columns, right clicks those of the first two.
constexpr int kLeftClickColumns = 3;
constexpr int kRightClickColumns = 2;
constexpr double kClickWaitSeconds = 1;

}  // namespace

int Shell::titleBandAt(int16_t x, int16_t y, int lowest) const {
    for (int n = values.windowCount(); n >= lowest; --n) {
        const WindowSlot& slot = windows.windows[static_cast<std::size_t>(n)];
        if (window_geometry::inTitleBand(slot.left, slot.top, slot.width, x, y)) {
            return n;
        }
    }
    return -1;
}

int Shell::clientBandAt(int16_t x, int16_t y) const {
    // The client band reaches 25 pixels below the window's bottom edge. The desktop's entry
    // (position 0) matches too; 0 always means that no window was hit.
    for (int n = values.windowCount(); n >= 0; --n) {
        const WindowSlot& slot = windows.windows[static_cast<std::size_t>(n)];
        if (window_geometry::inClientBand(slot.left, slot.top, slot.width, slot.height, x, y)) {
            return n;
        }
    }
    return -1;
}

void Shell::raiseAndFocus(int position) {
    values.focusWindow(static_cast<int16_t>(position),
                       windows.windows[static_cast<std::size_t>(position)].owner);
    windows.raiseFocusedWindow();
    const int16_t top = values.windowCount();
    values.focusWindow(top, windows.windows[static_cast<std::size_t>(top)].owner);
}

void Shell::dispatchClick(int16_t x, int16_t y, int16_t buttons) {
    machine.sound.beep();
    const std::string desk = machine.dos.currentPath() + "\\desk\\";
    const bool desktopFocused = values.focusedWindow() == 0;

    if (buttons == kLeftButton && desktopFocused) {
        if (const int16_t entry = iconAt(x, y, kLeftClickColumns, listing.listingCount)) {
            // The name is the entry's first word: a name with a blank inside it ends there.
            const std::string& text = listing.entries[static_cast<std::size_t>(entry)];
            const IconLayout icon = iconLayout(entry, text);
            scripts.launchFile(desk + std::string(scriptToken(text, 1)) + "." + icon.extension);
            machine.clock.sleepSeconds(kClickWaitSeconds);
        } else if (const int n = clientBandAt(x, y); n > 0) {
            raiseAndFocus(n);
        }
    } else if (buttons == kLeftButton) {
        if (const int n = titleBandAt(x, y, 0); n > 0) {
            raiseAndFocus(n);
            windows.dragWindow();
        } else if (const int m = clientBandAt(x, y); m > 0) {
            raiseAndFocus(m);
        } else {
            // The desktop takes the focus, and no script runs until a window is clicked or a
            // script is launched.
            values.focusDesktop();
        }
    } else if (buttons == kRightButton && desktopFocused) {
        if (const int16_t entry = iconAt(x, y, kRightClickColumns, listing.listingCount)) {
            const IconLayout icon =
                iconLayout(entry, listing.entries[static_cast<std::size_t>(entry)]);
            viewer.viewTextFile(desk + icon.label);
        }
    } else if (buttons == kRightButton) {
        if (const int n = titleBandAt(x, y, 1); n > 0) {
            if (n != values.focusedWindow()) {
                raiseAndFocus(n);
            }
            // The window's script ends with it.
            windows.closeFocusedWindow();
            scripts.freeScriptSlot(values.currentScript());
            windows.selectTopWindow();
        } else {
            values.focusDesktop();
        }
    }
    // Any other button state (both buttons, the middle one) only beeps and waits.
    machine.clock.sleepSeconds(kClickWaitSeconds);
}

}  // namespace dovrin
