// The wallpaper and the desktop icons: the grid, the labels on their strips, the program
// icon, and the listing the state dump shows.
#include "desktop/desktop_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "host/headless/dumps.h"
#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::defaultConfigLines;
using test::ShellRun;
using test::TestDrive;

TEST(IconLayout, GridLabelsAndPrograms) {
    struct Case {
        int16_t index;
        const char* entry;
        int16_t x, y;
        const char* label;
        int16_t labelX;
        bool isProgram;
    };
    const Case cases[] = {
        {1, "BOOT     BAS           512  06-15-99  9:05p", 30, 0, "BOOT.BAS", 10, false},
        {7, "GAME     EXE         40000  06-15-99  9:05p", 30, 360, "GAME.EXE", 10, true},
        {8, "TOOL     COM            12  06-15-99  9:05p", 150, 0, "TOOL.COM", 130, true},
        {15, "README                 12  06-15-99  9:05p", 270, 0, "README.", 251, false},
        {2, "LONGNAME TXT           12  06-15-99  9:05p", 30, 60, "LONGNAME.TXT", 8, false},
        {3, "GAME     exe            12  06-15-99  9:05p", 30, 120, "GAME.exe", 10, false},
        // Seven digits of size reach column 20 and join the extension.
        {4, "BIG      EXE       1234567  06-15-99  9:05p", 30, 180, "BIG.EXE       1", 7, false},
        {36, "X", 630, 0, "X.", 613, false},
    };
    for (const Case& c : cases) {
        const IconLayout icon = iconLayout(c.index, c.entry);
        EXPECT_EQ(icon.x, c.x) << c.entry;
        EXPECT_EQ(icon.y, c.y) << c.entry;
        EXPECT_EQ(icon.label, c.label) << c.entry;
        EXPECT_EQ(icon.labelX, c.labelX) << c.entry;
        EXPECT_EQ(icon.labelY, c.y + 33) << c.entry;
        EXPECT_EQ(icon.isProgram, c.isProgram) << c.entry;
    }
}

// A 4 x 4 bitmap of one colour at 8 bits per pixel.
std::string squareBitmap(uint8_t colour) {
    std::string file = "BM";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put32(0);
    put32(0);
    put32(54);
    put32(40);
    put32(4);
    put32(4);
    file += std::string("\x01\x00\x08\x00", 4);
    file += std::string(24, '\0');
    file += std::string(16, static_cast<char>(colour));
    return file;
}

int countColour(const DisplayDevice& display, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            count += display.getPixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST(DesktopIcons, OneIconPerFileWithItsLabelThenThePointer) {
    TestDrive drive;
    drive.writeFile("gfx/ICON.ICO", squareBitmap(9));
    drive.writeFile("gfx/PROG.ICO", squareBitmap(12));
    for (const char* name :
         {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.EXE", "GAME.EXE", "TOOL.COM"}) {
        drive.writeFile(std::string("desk/") + name, "x");
    }
    drive.makeFolder("desk/SUB");
    std::filesystem::resize_file(drive.root() / "desk" / "F.EXE", 1234567);
    ShellRun run(drive);
    run.startDesktop();
    const DisplayDevice& display = run.shell.machine.display;

    ASSERT_EQ(run.shell.snapshot().listingCount, 8);
    EXPECT_EQ(countColour(display, 30, 0, 33, 3, 9), 16);  // A.TXT
    EXPECT_EQ(countColour(display, 30, 300, 33, 303, 9),
              16);  // F.EXE: its size spoils the extension
    EXPECT_EQ(countColour(display, 30, 360, 33, 363, 12), 16);  // GAME.EXE
    EXPECT_EQ(countColour(display, 150, 0, 153, 3, 12), 16);    // TOOL.COM, second column
    // A.TXT's label: x 30 - 16 - 2 = 12, the strip from 18 to 58 in rows 33-40, one black
    // column left of the glyphs, and white glyphs inside it.
    EXPECT_EQ(countColour(display, 18, 33, 18, 40, 0), 8);
    EXPECT_GT(countColour(display, 19, 33, 58, 40, 15), 20);
    EXPECT_EQ(countColour(display, 19, 33, 58, 40, 0) + countColour(display, 19, 33, 58, 40, 15),
              40 * 8);
    // The big file's label shows its size digit: "F.EXE       1", 13 characters wide.
    EXPECT_EQ(iconLayout(6, run.shell.snapshot().listing[5]).label, "F.EXE       1");
    EXPECT_GT(countColour(display, 8 + 7, 333, 8 + 6 + 8 * 13, 340, 15), 20);
    EXPECT_TRUE(run.shell.machine.mouse.visible());
    EXPECT_FALSE(drive.exists("DIRLIST.TXT"));

    const nlohmann::json state = stateJson(run.shell.snapshot(), run.host, std::nullopt);
    EXPECT_EQ(state["listingCount"], 8);
    ASSERT_EQ(state["listing"].size(), 8U);
    EXPECT_EQ(state["listing"][0].get<std::string>().substr(0, 12), "A        TXT");
    EXPECT_EQ(state["listing"][7].get<std::string>().substr(0, 12), "TOOL     COM");
}

// Each picture is read once for the whole desktop, however many files show it; a file cut
// short still gives its message for every icon it draws.
TEST(DesktopIcons, EachPictureIsReadOnceForEveryIconItDraws) {
    TestDrive drive;
    drive.writeFile("gfx/ICON.ICO", squareBitmap(9));
    const std::string cut = squareBitmap(12);
    drive.writeFile("gfx/PROG.ICO", cut.substr(0, cut.size() - 6));
    for (int n = 1; n <= 30; ++n) {
        drive.writeFile("desk/F" + std::to_string(n) + (n % 10 == 0 ? ".EXE" : ".TXT"), "x");
    }
    ShellRun run(drive);
    run.host.setEchoMessages(false);
    std::map<std::string, int> opens;
    run.shell.machine.dos.setFileOpenHook(
        [&opens](const std::filesystem::path& path) { ++opens[path.filename().string()]; });
    run.startDesktop();
    EXPECT_EQ(opens["ICON.ICO"], 1);
    EXPECT_EQ(opens["PROG.ICO"], 1);
    const DisplayDevice& display = run.shell.machine.display;
    const ShellSnapshot shot = run.shell.snapshot();
    for (int16_t index = 1; index <= shot.listingCount; ++index) {
        const IconLayout icon =
            iconLayout(index, shot.listing[static_cast<std::size_t>(index - 1)]);
        // The cut icon keeps its two bottom rows and two pixels of the row above them.
        EXPECT_EQ(
            countColour(display, icon.x, icon.y, icon.x + 3, icon.y + 3, icon.isProgram ? 12 : 9),
            icon.isProgram ? 10 : 16)
            << icon.label;
    }
    EXPECT_EQ(std::count_if(run.host.messages().begin(), run.host.messages().end(),
                            [](const std::string& message) {
                                return message.find("PROG.ICO ends before") != std::string::npos;
                            }),
              3);
}

TEST(DesktopIcons, MissingImagesStillGetTheirLabelsAndAnEmptyDeskNone) {
    TestDrive drive;
    drive.writeFile("desk/NOTE.TXT", "x");
    ShellRun run(drive);
    run.startDesktop();
    const DisplayDevice& display = run.shell.machine.display;
    EXPECT_EQ(countColour(display, 30, 0, 59, 29, 0), 30 * 30);
    EXPECT_GT(countColour(display, 0, 33, 100, 40, 15), 20);
    EXPECT_FALSE(drive.exists("gfx/ICON.ICO"));  // the open made it; it is gone again

    TestDrive empty;
    ShellRun emptyRun(empty);
    emptyRun.startDesktop();
    EXPECT_EQ(emptyRun.shell.snapshot().listingCount, 0);
    EXPECT_EQ(countColour(emptyRun.shell.machine.display, 0, 0, 639, 479, 0), 640 * 480);
    EXPECT_TRUE(emptyRun.shell.machine.mouse.visible());
}

TEST(DesktopIcons, TheWallpaperIsDrawnOnlyForExactlyOne) {
    struct Case {
        const char* entry;
        bool drawn;
    };
    for (const Case& c : {Case{"1", true}, Case{"1 ", false}, Case{"01", false}}) {
        TestDrive drive;
        auto lines = defaultConfigLines();
        lines[2] = c.entry;
        drive.writeConfig(lines);
        drive.writeFile("gfx/WALL.BMP", squareBitmap(6));
        ShellRun run(drive);
        run.startDesktop();
        EXPECT_EQ(countColour(run.shell.machine.display, 0, 0, 3, 3, 6), c.drawn ? 16 : 0)
            << '"' << c.entry << '"';
    }
}

}  // namespace
}  // namespace dovrin
