// The tour of the sample drive that `make demo` records: every script's window appears when
// its icon is clicked and closes on a key, the viewer and the full-screen view show, the
// pictures are written, and the animation is whole, and the shutdown at the end leaves tmp
// empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/program_run.h"

namespace dovrin::test {
namespace {

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

TEST(DemoTour, OpensEveryScriptAndClosesEverything) {
    TempFolder out;
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, out.path() / "drive",
                          std::filesystem::copy_options::recursive);
    const std::string timeline =
        (std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples/demo/tour.timeline").string();
    ProgramRun run = runProgram(out,
                                {"--drive", "drive", "--events", timeline, "--pointer", "--state",
                                 "final.json", "--gif", "tour.gif"},
                                out.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    struct Moment {
        const char* state;
        const char* title;  // of the window on top, which has the focus
        int fullScreen;
    };
    // The welcome stands on the desktop itself, which keeps the focus.
    const nlohmann::json welcome = readJson(out.path() / "01-welcome.json");
    EXPECT_EQ(welcome["windowCount"], 0);
    EXPECT_EQ(welcome["focusedWindow"], 0);
    const std::vector<Moment> moments = {
        {"02-ask.json", "Ask", 0},
        {"03-bounce.json", "Bounce", 0},
        {"04-circles.json", "Circles", 0},
        {"05-music.json", "Music", 0},
        {"06-stars.json", "Stars", 0},
        {"07-screen.json", "Picture", 0},
        {"08-full-screen.json", "Picture", 1},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.state);
        const nlohmann::json state = readJson(out.path() / moment.state);
        // The key that closed the script before left this one's window alone on the screen.
        const int top = state["windowCount"];
        ASSERT_EQ(top, 1);
        EXPECT_EQ(state["windows"][top]["title"], moment.title);
        EXPECT_EQ(state["focusedWindow"], top);
        EXPECT_EQ(state["fullScreenActive"], moment.fullScreen);
        EXPECT_EQ(state["messages"].size(), 0u);
    }
    // The name typed into ASK reached its variable.
    EXPECT_EQ(readJson(out.path() / "02-ask.json")["scripts"][0]["strVars"]["name$"], "Ada");

    for (const char* picture :
         {"01-welcome.png", "02-ask.png", "08-full-screen.png", "09-readme.png"}) {
        EXPECT_GT(std::filesystem::file_size(out.path() / picture), 1000u) << picture;
    }
    const std::string gif = out.readFile("tour.gif");
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';');  // the trailer: the animation was closed properly
    EXPECT_EQ(readJson(out.path() / "11-all-closed.json")["windowCount"], 0);
    const nlohmann::json final = readJson(out.path() / "final.json");
    EXPECT_EQ(final["exitReason"], "shutdown");
    ASSERT_EQ(final["programsRun"].size(), 1u);
    EXPECT_EQ(final["programsRun"][0]["name"], "WELCOME.COM");
    EXPECT_TRUE(std::filesystem::is_empty(out.path() / "drive" / "tmp"));
}

}  // namespace
}  // namespace dovrin::test
