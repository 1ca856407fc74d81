// What a click means, decided over small scenes: icons by column and button, title and client
// bands with their strict edges and the 25 rows below a window, the focus, and both buttons at
// once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "desktop/click_dispatcher.h"
#include "machine/host.h"

namespace dovrin {
namespace {

constexpr int16_t kLeft = mouseButtonBit(MouseButton::Left);
constexpr int16_t kRight = mouseButtonBit(MouseButton::Right);

// The action as a table writes it: "launch E02.BAS", "drag 2", "desktop", "nothing".
std::string described(const ClickAction& action) {
    const std::string n = std::to_string(action.position);
    switch (action.kind) {
        case ClickKind::Nothing:
            return "nothing";
        case ClickKind::LaunchFile:
            return "launch " + action.fileName;
        case ClickKind::ViewFile:
            return "view " + action.fileName;
        case ClickKind::RaiseAndFocus:
            return "focus " + n;
        case ClickKind::RaiseAndDrag:
            return "drag " + n;
        case ClickKind::RaiseAndClose:
            return "raise and close " + n;
        case ClickKind::Close:
            return "close " + n;
        case ClickKind::FocusDesktop:
            return "desktop";
    }
    return "?";
}

// Entries E01 .. E<count> as the lister writes them.
ListingTable numberedListing(int count) {
    ListingTable listing;
    for (int i = 1; i <= count; ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "E%02d      BAS           512  06-15-99  9:05p", i);
        listing.entries[static_cast<std::size_t>(i)] = entry;
    }
    listing.listingCount = static_cast<int16_t>(count);
    return listing;
}

TEST(ClickDecision, IconsBandsFocusAndButtons) {
    // 28 icons: four full columns, of which left clicks test three and right clicks two.
    const ListingTable icons = numberedListing(28);
    ListingTable blankName;
    blankName.entries[1] = "MY FILE  BAS           512  06-15-99  9:05p";
    blankName.listingCount = 1;

    // A at (10, 10) below B at (150, 150), both 320 x 200: B's title band (150 < y < 175)
    // lies over A's client band (35 < y < 235).
    const ClickScene::Window a{10, 10, 320, 200};
    const ClickScene::Window b{150, 150, 320, 200};
    const ClickScene desktopOnly{{}, 0, 0, icons};
    const ClickScene desktopFocused{{{{}, a, b}}, 2, 0, icons};
    const ClickScene windowFocused{{{{}, a, b}}, 2, 2, icons};
    // A closed window's rectangle stays in its slot above the window count.
    const ClickScene staleAbove{{{{}, a, b, {400, 300, 200, 150}}}, 2, 2, icons};
    const ClickScene blankNamed{{}, 0, 0, blankName};

    struct Case {
        const char* what;
        const ClickScene& scene;
        int16_t x;
        int16_t y;
        int16_t buttons;
        const char* action;
    };
    const Case cases[] = {
        // Left clicks with the desktop focused: icons, then windows' client bands.
        {"an icon of the first column", desktopOnly, 45, 75, kLeft, "launch E02.BAS"},
        {"the first icon of the second column", desktopOnly, 160, 10, kLeft, "launch E08.BAS"},
        {"the last box of the third column", desktopOnly, 285, 385, kLeft, "launch E21.BAS"},
        {"the fourth column", desktopOnly, 405, 10, kLeft, "nothing"},
        {"below the seventh row", desktopOnly, 45, 430, kLeft, "nothing"},
        {"the icon box's open left edge", desktopOnly, 30, 15, kLeft, "nothing"},
        {"a box with no entry behind it", blankNamed, 160, 10, kLeft, "nothing"},
        {"a name with a blank inside ends there", blankNamed, 45, 15, kLeft, "launch MY.BAS"},
        {"an icon under a window", desktopFocused, 45, 75, kLeft, "launch E02.BAS"},
        {"the top window's client band", desktopFocused, 400, 300, kLeft, "focus 2"},
        {"a title band over a lower client band", desktopFocused, 200, 160, kLeft, "focus 1"},
        {"a title band alone", desktopFocused, 200, 20, kLeft, "nothing"},
        {"24 rows below the bottom edge", desktopFocused, 100, 234, kLeft, "focus 1"},
        {"25 rows below the bottom edge", desktopFocused, 100, 235, kLeft, "nothing"},
        {"beside everything", desktopFocused, 600, 450, kLeft, "nothing"},
        // Left clicks with a window focused: title bands, then client bands, else the desktop.
        {"the focused window's title band", windowFocused, 200, 160, kLeft, "drag 2"},
        {"a lower window's title band", windowFocused, 20, 20, kLeft, "drag 1"},
        {"a title band's left edge", windowFocused, 150, 160, kLeft, "focus 1"},
        {"a title band's bottom edge", windowFocused, 20, 35, kLeft, "desktop"},
        {"a lower window's client band", windowFocused, 100, 100, kLeft, "focus 1"},
        {"24 rows below a window", windowFocused, 100, 234, kLeft, "focus 1"},
        {"an icon while a window has the focus", windowFocused, 45, 315, kLeft, "desktop"},
        {"beside every window", windowFocused, 600, 450, kLeft, "desktop"},
        {"a rectangle above the window count", staleAbove, 500, 310, kLeft, "desktop"},
        // Right clicks with the desktop focused: icons of the first two columns only.
        {"view an icon of the first column", desktopOnly, 45, 15, kRight, "view E01.BAS"},
        {"view an icon of the second column", desktopOnly, 160, 75, kRight, "view E09.BAS"},
        {"view the third column", desktopOnly, 285, 15, kRight, "nothing"},
        {"view a name with a blank inside", blankNamed, 45, 15, kRight, "view MY FILE.BAS"},
        {"a title band", desktopFocused, 20, 20, kRight, "nothing"},
        // Right clicks with a window focused: title bands close, the rest focuses the desktop.
        {"the focused title", windowFocused, 200, 160, kRight, "close 2"},
        {"another title", windowFocused, 20, 20, kRight, "raise and close 1"},
        {"a client band", windowFocused, 100, 100, kRight, "desktop"},
        {"the desktop's own title band", windowFocused, 600, 10, kRight, "desktop"},
        // Both buttons at once.
        {"both buttons on an icon", desktopOnly, 45, 75, kLeft | kRight, "nothing"},
        {"both buttons on a title", windowFocused, 200, 160, kLeft | kRight, "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(described(decideClick(c.scene, c.x, c.y, c.buttons)), c.action) << c.what;
    }
}

}  // namespace
}  // namespace dovrin
