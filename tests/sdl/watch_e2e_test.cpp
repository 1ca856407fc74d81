// The restart on save, end to end: a running `dovrin --watch` in a virtual X display, a
// script of its desk launched by a click, then saved anew as an editor saves it (written
// beside and renamed over); the window's screenshot 1.5 s after the save shows the changed
// drawing, and the drive keeps nothing in tmp.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"
#include "support/test_drive.h"
#include "window_session.h"

namespace dovrin {
namespace {

using test::crlfLines;
using test::TempFolder;
using test::TestDrive;

constexpr int kScale = 2;
constexpr int kIconX = 40;  // inside the second icon (DRAW.BAS) at (30, 60)
constexpr int kIconY = 70;
constexpr int kCircleX = 110;  // the circle's middle on the screen: the window at (10, 10)
constexpr int kCircleY = 70;

std::string drawingScript(int colour) {
    return crlfLines({"' Vyro_file draw", "newwin 2 10 10 Draw",
                      "circle 100 60 30 " + std::to_string(colour) + " 1"});
}

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

Rgb pixelAt(const Picture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    return Rgb{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

TEST(WatchEndToEndTest, ASavedScriptRunsAgainWithItsChange) {
    if (!haveTool("xvfb-run") || !haveTool("xdotool")) {
        if (std::getenv("DOVRIN_REQUIRE_WINDOW_TEST") != nullptr) {
            FAIL() << "xvfb-run and xdotool are needed for the window host's end-to-end test";
        }
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the restart test is skipped";
    }
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "end"});
    drive.writeFile("desk/DRAW.BAS", drawingScript(14));
    TempFolder work;
    const std::filesystem::path dir = work.path();
    work.writeFile("NEW.BAS", drawingScript(12));

    const auto windowPoint = [](int screen) { return std::to_string(screen * kScale + 1); };
    const std::string desk = (drive.root() / "desk").string();
    const std::string session =
        "cd '" + dir.string() +
        "' || exit 90\n"
        "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy "
        "ASAN_OPTIONS=detect_leaks=0 '" DOVRIN_WINDOW_PROGRAM "' --watch --mute --drive '" +
        drive.root().string() + "' --scale " + std::to_string(kScale) +
        " >stdout.txt 2>stderr.txt &\n"
        "pid=$!\n"
        "window=$(timeout 30 xdotool search --sync --name '^Dovrin$' | head -n 1)\n"
        "[ -n \"$window\" ] || { kill $pid; exit 91; }\n"
        "sleep 10\n"
        "xdotool mousemove --window \"$window\" " +
        windowPoint(kIconX) + " " + windowPoint(kIconY) +
        " click 1\n"
        "sleep 2\n"
        "xdotool mousemove --window \"$window\" " +
        windowPoint(600) + " " + windowPoint(400) +
        "\n"
        "sleep 0.5\n"
        "xdotool key F12\n"
        "sleep 0.5\n"
        "mv dovrin-*.png before.png || { kill $pid; exit 93; }\n"
        "cp NEW.BAS '" +
        desk + "/DRAW.BAS.new' && mv '" + desk + "/DRAW.BAS.new' '" + desk +
        "/DRAW.BAS'\n"
        "sleep 1.5\n"
        "xdotool key F12\n"
        "sleep 0.5\n"
        "mv dovrin-*.png after.png || { kill $pid; exit 94; }\n"
        "kill $pid\n"
        "wait $pid\n";
    work.writeFile("session.sh", session);
    const int status = shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1600x1200x24' sh '" +
                                   (dir / "session.sh").string() + "' >/dev/null 2>&1");
    ASSERT_EQ(status, 0) << "the session ended badly; the program wrote:\n"
                         << work.readFile("stderr.txt");

    const std::optional<Picture> before = readPng(dir / "before.png");
    const std::optional<Picture> after = readPng(dir / "after.png");
    ASSERT_TRUE(before && after);
    // Yellow (colour 14) before the save, light red (colour 12) after it.
    const Rgb yellow = pixelAt(*before, kCircleX, kCircleY);
    EXPECT_TRUE(yellow.red > 200 && yellow.green > 200 && yellow.blue < 120)
        << yellow.red << " " << yellow.green << " " << yellow.blue;
    const Rgb red = pixelAt(*after, kCircleX, kCircleY);
    EXPECT_TRUE(red.red > 200 && red.green < 120 && red.blue < 120)
        << red.red << " " << red.green << " " << red.blue;
    EXPECT_TRUE(drive.tmpFiles().empty());
}

}  // namespace
}  // namespace dovrin
