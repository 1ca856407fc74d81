// The click dispatcher: what a mouse click on the desktop's icons, on a window's title bar or
// on a window means, and the shell carrying it out.
#include "desktop/click_dispatcher.h"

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

// The topmost window position whose title band / client band holds the point, 0 for none.
int16_t titleBandAt(const ClickScene& scene, int16_t x, int16_t y) {
    // Counting down from the top makes the frontmost window win where several overlap. Position 0
    // is never tested, which leaves 0 free as the answer for no hit. The index is not checked
    // here, so windowCount must stay below the size of the windows array.
    for (int16_t n = scene.windowCount; n >= 1; --n) {
        const ClickScene::Window& window = scene.windows[static_cast<std::size_t>(n)];
        if (window_geometry::inTitleBand(window.left, window.top, window.width, x, y)) {
            return n;
        }
    }
    return 0;
}

int16_t clientBandAt(const ClickScene& scene, int16_t x, int16_t y) {
    for (int16_t n = scene.windowCount; n >= 1; --n) {
        const ClickScene::Window& window = scene.windows[static_cast<std::size_t>(n)];
        if (window_geometry::inClientBand(window.left, window.top, window.width, window.height, x,
                                          y)) {
            return n;
        }
    }
    return 0;
}

}  // namespace

// Works on the scene alone and changes nothing. The icon and band searches give 0 for a miss, so
// each if falls through to the next test, and a click that no test claims reaches the empty action
// at the end. The buttons are compared whole, not masked, so a value with both bits set matches no
// branch.
ClickAction decideClick(const ClickScene& scene, int16_t x, int16_t y, int16_t buttons) {
    const bool desktopFocused = scene.focusedWindow == 0;
    const ListingTable& listing = scene.listing;
    if (buttons == kLeftButton && desktopFocused) {
        if (const int16_t entry = iconAt(x, y, kLeftClickColumns, listing.listingCount)) {
            const std::string& text = listing.entries[static_cast<std::size_t>(entry)];
            // Name and extension are read separately: the name is the first script token, the
            // extension comes from the entry's fixed columns. An entry README with blank extension
            // columns gives "README.", with the dot kept.
            return {ClickKind::LaunchFile, 0,
                    std::string(scriptToken(text, 1)) + "." + iconLayout(entry, text).extension};
        }
        // Title bands are not tested while the desktop has the focus, so a first click on a window
        // can only raise it; dragging or closing takes a further click.
        if (const int16_t n = clientBandAt(scene, x, y)) {
            return {ClickKind::RaiseAndFocus, n, {}};
        }
    } else if (buttons == kLeftButton) {
        // Title bands go first, so a point that lies in both kinds of band starts a drag.
        if (const int16_t n = titleBandAt(scene, x, y)) {
            return {ClickKind::RaiseAndDrag, n, {}};
        }
        if (const int16_t n = clientBandAt(scene, x, y)) {
            return {ClickKind::RaiseAndFocus, n, {}};
        }
        // No script runs until a window is clicked or a script is launched.
        return {ClickKind::FocusDesktop, 0, {}};
    } else if (buttons == kRightButton && desktopFocused) {
        if (const int16_t entry = iconAt(x, y, kRightClickColumns, listing.listingCount)) {
            return {ClickKind::ViewFile, 0,
                    iconLayout(entry, listing.entries[static_cast<std::size_t>(entry)]).label};
        }
    } else if (buttons == kRightButton) {
        if (const int16_t n = titleBandAt(scene, x, y)) {
            // Closing acts on the focused window, so any other window has to be raised and focused
            // first.
            return {n == scene.focusedWindow ? ClickKind::Close : ClickKind::RaiseAndClose, n, {}};
        }
        return {ClickKind::FocusDesktop, 0, {}};
    }
    return {};
}

// The rectangles are copied but the listing is held by reference, so a scene must not outlive the
// shell. Slots above windowCount are copied too; the band searches never look at them.
ClickScene Shell::clickScene() const {
    ClickScene scene{{}, values.windowCount(), values.focusedWindow(), listing};
    for (std::size_t n = 0; n < scene.windows.size(); ++n) {
        const WindowSlot& slot = windows.windows[n];
        scene.windows[n] = {slot.left, slot.top, slot.width, slot.height};
    }
    return scene;
}

// The raise works on whichever window has the focus, so the focus is set before it and again after
// it, when the window has moved to the top. With three windows and position 1, the focus goes to
// 1, the window is raised, and the focus then goes to 3. The owner is read afresh because the
// slots have changed places.
void Shell::raiseAndFocus(int position) {
    values.focusWindow(static_cast<int16_t>(position),
                       windows.windows[static_cast<std::size_t>(position)].owner);
    windows.raiseFocusedWindow();
    const int16_t top = values.windowCount();
    values.focusWindow(top, windows.windows[static_cast<std::size_t>(top)].owner);
}

void Shell::dispatchClick(int16_t x, int16_t y, int16_t buttons) {
    machine.sound.beep();
    // The action owns its file name, so it stays valid after the temporary scene is gone.
    const ClickAction action = decideClick(clickScene(), x, y, buttons);
    const std::string desk = machine.dos.currentPath() + "\\desk\\";
    switch (action.kind) {
        case ClickKind::LaunchFile:
            scripts.launchFile(desk + action.fileName);
            machine.clock.sleepSeconds(kClickWaitSeconds);
            break;
        case ClickKind::ViewFile:
            viewer.viewTextFile(desk + action.fileName);
            break;
        case ClickKind::RaiseAndFocus:
            raiseAndFocus(action.position);
            break;
        case ClickKind::RaiseAndDrag:
            raiseAndFocus(action.position);
            windows.dragWindow();
            break;
        case ClickKind::RaiseAndClose:
            raiseAndFocus(action.position);
            [[fallthrough]];
        case ClickKind::Close:
            // The window's script ends with it.
            windows.closeFocusedWindow();
            // Freed before selectTopWindow moves the focus on, while the current script is still
            // the one that belongs to the closed window.
            scripts.freeScriptSlot(values.currentScript());
            windows.selectTopWindow();
            break;
        case ClickKind::FocusDesktop:
            values.focusDesktop();
            break;
        case ClickKind::Nothing:
            break;
    }
    machine.clock.sleepSeconds(kClickWaitSeconds);
}

}  // namespace dovrin
