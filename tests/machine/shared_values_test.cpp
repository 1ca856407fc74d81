// The shared values' operations: the focus, the window count and the current script as the
// windows and scripts change them, and the debug check that refuses a change that would leave
// them disagreeing.
#include "machine/shared_values.h"

#include <gtest/gtest.h>

#include <functional>

namespace dovrin {
namespace {

TEST(SharedValues, TheFocusFollowsTheWindowsAndTheCurrentScriptItsOwner) {
    SharedValues values;
    values.makeScriptCurrent(2);
    values.windowOpened(1);
    values.windowOpened(2);
    EXPECT_EQ(values.windowCount(), 2);
    EXPECT_EQ(values.focusedWindow(), 2);
    EXPECT_EQ(values.currentScript(), 2);  // opening a window leaves the script current

    values.focusWindow(1, 4);
    EXPECT_EQ(values.focusedWindow(), 1);
    EXPECT_EQ(values.currentScript(), 4);

    values.windowClosed();  // the focus goes one position down
    EXPECT_EQ(values.windowCount(), 1);
    EXPECT_EQ(values.focusedWindow(), 0);
    values.lowerCurrentScript();
    EXPECT_EQ(values.currentScript(), 3);

    values.focusDesktop();
    EXPECT_EQ(values.focusedWindow(), 0);
    EXPECT_EQ(values.currentScript(), 0);
}

// Each change breaks the agreement from a valid start: one window focused, script 1 current.
TEST(SharedValuesDeathTest, AChangeThatLeavesThemDisagreeingStopsADebugBuild) {
    struct Case {
        const char* name;
        std::function<void(SharedValues&)> change;
    };
    const Case cases[] = {
        {"focus above the top window", [](SharedValues& v) { v.moveFocus(2); }},
        {"focus below the desktop", [](SharedValues& v) { v.focusWindow(-1, 0); }},
        {"a sixth window", [](SharedValues& v) { v.restoreWindows(6, 6); }},
        {"fewer than no windows", [](SharedValues& v) { v.restoreWindows(-1, 0); }},
        {"a sixth script", [](SharedValues& v) { v.makeScriptCurrent(6); }},
        {"lowered below none",
         [](SharedValues& v) {
             v.lowerCurrentScript();
             v.lowerCurrentScript();
         }},
        {"the full-screen view of the desktop",
         [](SharedValues& v) {
             v.moveFocus(0);
             v.showFullScreen(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedValues values;
        values.windowOpened(1);
        values.makeScriptCurrent(1);
        EXPECT_DEBUG_DEATH(c.change(values), "");
    }
}

}  // namespace
}  // namespace dovrin
