// Clicks made while the shell cannot look at the mouse (a tune played in the foreground, the
// second after a click, the pause before a drag) are kept: the sample drive's timelines click
// in those spells, and each click acts once the shell looks again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/program_run.h"

namespace dovrin::test {
namespace {

// The sample drive after a timeline, as the state written at its end.
nlohmann::json stateAfter(const std::string& timeline) {
    TempFolder out;
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, out.path() / "drive",
                          std::filesystem::copy_options::recursive);
    {
        std::ofstream file(out.path() / "clicks.timeline");
        file << timeline << "state end.json\n";
    }
    const ProgramRun run =
        runProgram(out, {"--drive", "drive", "--events", "clicks.timeline"}, out.path());
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    std::ifstream in(out.path() / "end.json");
    return nlohmann::json::parse(in);
}

// MUSIC.BAS's icon is at (45, 255); its window opens at (310, 60), 320 wide, and its first
// line plays a scale in the foreground from about 12.0 s to 13.3 s.
constexpr const char* kMusicStarts = "wait 10\nclick left 45 255\nwait 2.3\n";

TEST(BlindSpellClicks, MusicsWindowIsDraggedDuringItsTune) {
    // Picked up by its title bar at (400, 65), moved, and dropped by a click at (200, 260),
    // all while the tune plays: the window moves by the pointer's way, and the script plays
    // on.
    const nlohmann::json state = stateAfter(std::string(kMusicStarts) +
                                            "click left 400 65\nwait 0.2\nmove 300 160\n"
                                            "wait 0.2\nclick left 200 260\nwait 3\n");
    ASSERT_EQ(state["windowCount"], 1);
    EXPECT_EQ(state["windows"][1]["title"], "Music");
    EXPECT_EQ(state["windows"][1]["left"], 110);
    EXPECT_EQ(state["windows"][1]["top"], 255);
    EXPECT_EQ(state["focusedWindow"], 1);
    EXPECT_EQ(state["scriptCount"], 1);
}

TEST(BlindSpellClicks, AClickDuringATuneOrTheSecondAfterAClickActsWhenTheShellLooks) {
    struct Case {
        const char* spell;
        std::string timeline;
        int windowCount;
        int scriptCount;
    };
    const std::vector<Case> cases = {
        // A right click on the focused window's title bar closes it and ends its script.
        {"a tune", std::string(kMusicStarts) + "click right 400 65\nwait 3\n", 0, 0},
        // ASK.BAS is launched, and half a second later BOUNCE.BAS's icon at (45, 135) is
        // clicked while the shell waits out the second after the first click: both run.
        {"the second after a click",
         "wait 10\nclick left 45 15\nwait 0.5\nclick left 45 135\n"
         "wait 6\n",
         1, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.spell);
        const nlohmann::json state = stateAfter(test.timeline);
        EXPECT_EQ(state["windowCount"], test.windowCount);
        EXPECT_EQ(state["scriptCount"], test.scriptCount);
    }
}

}  // namespace
}  // namespace dovrin::test
