// The text viewer on the real shell: the page and its texts, scrolling and erasing, the keys
// that do nothing, the files it cannot read, the small text grid, and the desktop given back.
#include "accessories/text_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::defaultConfigLines;
using test::extendedKey;
using test::ShellRun;
using test::TestDrive;

// The second byte the PC keyboard gives for the cursor keys, sent through extendedKey; 72 is up
// and 80 is down.
constexpr uint8_t kUp = 72;
constexpr uint8_t kDown = 80;
// The runs of blanks are part of both texts. Whole rows are compared with them, and on the small
// grid they decide what falls on either side of column 40.
const std::string kTitle = "Lookpage 0.0.1             by                   quillanverto";
const std::string kHelp = "arrows keys up/down scroll text       escape key to quit";

// Cuts blanks at the right end only, so a row can be compared with plain text and a blank row
// becomes an empty string. Leading blanks stay, and so does any character left over from an
// earlier, longer line, which then fails the comparison.
std::string trimmed(const std::string& row) {
    const std::size_t end = row.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

// A desktop with a window on it, ready for the viewer.
struct ViewerRun {
    explicit ViewerRun(const std::vector<std::string>& config = defaultConfigLines()) {
        // The config has to be on the drive before startDesktop, since a test may pass its own to
        // get another screen.
        drive.writeConfig(config);
        drive.writeFile("desk/NOTE.TXT", "x");
        run.startDesktop();
        run.shell.windows.openWindow(WindowKind::Text, 100, 100, 320, 200, "Open", 1);
        // Taken after the window is open, so a viewer that gave back a bare desktop would not
        // match.
        desktop = run.shell.machine.display.pixels();
    }

    // Schedules the keys a second apart from now, each followed by a look at the text grid,
    // and Escape after them; then views the file.
    std::vector<std::vector<std::string>> view(const std::string& path,
                                               const std::vector<KeyStroke>& keys) {
        std::vector<std::vector<std::string>> pages;
        // The first look comes half a second in, before any key, so pages[0] is the page as opened
        // and pages[i] the page half a second after key i. Two keys sent at 1.5 and 2.5 seconds
        // give looks at 0.5, 2 and 3, and Escape follows at 3.5.
        double at = run.host.now() + 0.5;
        auto look = [&] {
            std::vector<std::string> page;
            for (const std::string& row : run.shell.machine.display.textCells()) {
                page.push_back(trimmed(row));
            }
            pages.push_back(page);
        };
        run.host.scheduleAction(at, look);
        for (const KeyStroke& key : keys) {
            at += 1;
            run.host.scheduleKey(at, key);
            run.host.scheduleAction(at + 0.5, look);
        }
        // viewTextFile returns only once it gets Escape, so this key must come after the last
        // look. The looks write into the local pages and have to run before this method returns.
        run.host.scheduleKey(at + 1, asciiKey(27));
        run.shell.viewer.viewTextFile(path);
        return pages;
    }

    // The drive is declared before the run because the run is built from it; members are
    // initialised in this order.
    TestDrive drive;
    ShellRun run{drive};
    std::vector<uint8_t> desktop;
};

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        lines.push_back("line " + std::to_string(i) +
                        std::string(static_cast<std::size_t>(i % 7), '*'));
    }
    return lines;
}

TEST(TextViewer, ShowsAShortFileAndGivesTheDesktopBack) {
    ViewerRun viewer;
    viewer.drive.writeFile("desk/NOTE.TXT", "first\r\nsecond, with a comma\r\nthird\r\n");
    // Three lines fit in the 21 rows for text, so even the cursor keys have nothing to scroll.
    const auto pages =
        viewer.view("C:\\desk\\NOTE.TXT", {extendedKey(kDown), extendedKey(kUp), asciiKey(13),
                                           asciiKey('q'), extendedKey(75), asciiKey(9)});
    ASSERT_EQ(pages.size(), 7U);
    const std::vector<std::string>& page = pages[0];
    ASSERT_EQ(page.size(), 30U);
    EXPECT_EQ(page[0], kTitle);
    EXPECT_EQ(page[1], "");
    EXPECT_EQ(page[2], "file : C:\\desk\\NOTE.TXT");
    EXPECT_EQ(page[3], "");
    EXPECT_EQ(page[4], "first");
    EXPECT_EQ(page[5], "second, with a comma");
    EXPECT_EQ(page[6], "third");
    for (int row = 8; row <= 25; ++row) {
        EXPECT_EQ(page[static_cast<std::size_t>(row - 1)], "") << row;
    }
    EXPECT_EQ(page[27], kHelp);
    for (const auto& later : pages) {
        EXPECT_EQ(later, page);  // the cursor keys and every other key leave the page
    }

    const Shell& shell = viewer.run.shell;
    EXPECT_EQ(shell.machine.display.pixels(), viewer.desktop);
    EXPECT_TRUE(shell.machine.mouse.visible());
    // Escape comes about 7.5 virtual seconds after the start of the view, so an idle clock still
    // at its value from before the viewer opened would be seconds off and fail.
    EXPECT_NEAR(shell.snapshot().idleClock, 43200 + viewer.run.host.now(), 0.01);
    EXPECT_EQ(shell.snapshot().windowCount, 1);
}

TEST(TextViewer, ScrollsTwentyLinesAtMostAndErasesWhatWasThere) {
    ViewerRun viewer;
    viewer.drive.writeConfig(defaultConfigLines());
    viewer.drive.writeFile("desk/LONG.TXT", test::crlfLines(numberedLines(70)));
    // Five more presses than the 20 that can scroll, to reach the limit and push against it.
    std::vector<KeyStroke> keys(25, extendedKey(kDown));
    keys.push_back(extendedKey(kUp));
    const auto pages = viewer.view("C:\\desk\\LONG.TXT", keys);
    ASSERT_EQ(pages.size(), 27U);
    const std::vector<std::string> lines = numberedLines(70);
    // Compares the 21 text rows, 5 to 25, with the file from the given line on, counted from 0.
    // Row 5 is index 4 of the page.
    auto shows = [&](const std::vector<std::string>& page, int firstLine) {
        for (int k = 0; k < 21; ++k) {
            EXPECT_EQ(page[static_cast<std::size_t>(4 + k)],
                      lines[static_cast<std::size_t>(firstLine + k)])
                << "row " << 5 + k << " from line " << firstLine;
        }
    };
    shows(pages[0], 0);
    shows(pages[1], 1);  // a shorter line replaces a longer one without a trace
    shows(pages[20], 20);
    shows(pages[25], 20);  // the file's lines 21 to 41, and no further
    // One press up moves from 20 to 19, so the five presses past the limit were not stored up.
    shows(pages[26], 19);
    EXPECT_EQ(viewer.run.shell.machine.display.pixels(), viewer.desktop);
}

// The empty file, the missing one and the folder leave the text rows blank under the usual title
// and help. WIDE.TXT is the contrast: its 300 characters take one row, and the next line follows
// directly below.
TEST(TextViewer, FilesItCannotReadShowAnEmptyPage) {
    for (const char* path :
         {"C:\\desk\\EMPTY.TXT", "C:\\desk\\MISSING.TXT", "C:\\desk\\SUB", "C:\\desk\\WIDE.TXT"}) {
        ViewerRun viewer;
        viewer.drive.writeFile("desk/EMPTY.TXT", "");
        viewer.drive.makeFolder("desk/SUB");
        viewer.drive.writeFile("desk/WIDE.TXT", std::string(300, 'w') + "\r\nnext\r\n");
        const auto pages = viewer.view(path, {extendedKey(kDown)});
        ASSERT_EQ(pages.size(), 2U) << path;
        EXPECT_EQ(pages[0][0], kTitle) << path;
        EXPECT_EQ(pages[0][27], kHelp) << path;
        const bool wide = std::string(path).find("WIDE") != std::string::npos;
        EXPECT_EQ(pages[0][4], wide ? std::string(80, 'w') : "") << path;  // cut at the edge
        EXPECT_EQ(pages[0][5], wide ? "next" : "") << path;
        EXPECT_EQ(viewer.run.shell.machine.display.pixels(), viewer.desktop) << path;
        EXPECT_FALSE(viewer.drive.exists("desk/MISSING.TXT"));
    }
}

// Without tmp the screen cannot be kept, so the viewer says so and leaves the desktop.
TEST(TextViewer, DoesNotOpenWhenTheScreenCannotBeSaved) {
    ViewerRun viewer;
    viewer.run.host.setEchoMessages(false);
    // A plain file takes the folder's name, so the folder cannot simply be made again. This
    // happens after the desktop has started, which had its tmp.
    std::filesystem::remove_all(viewer.drive.root() / "tmp");
    viewer.drive.writeFile("tmp", "a file where the folder was");
    const double before = viewer.run.host.now();
    // No key is scheduled here, so the call has to return by itself.
    viewer.run.shell.viewer.viewTextFile("C:\\desk\\NOTE.TXT");
    EXPECT_LT(viewer.run.host.now() - before, 0.1);  // no wait for Escape
    EXPECT_EQ(viewer.run.shell.machine.display.pixels(), viewer.desktop);
    EXPECT_TRUE(viewer.run.shell.machine.mouse.visible());
    ASSERT_FALSE(viewer.run.host.messages().empty());
    EXPECT_NE(viewer.run.host.messages().back().find("is not shown"), std::string::npos);
}

TEST(TextViewer, TheSmallGridKeepsTheHelpLineInSight) {
    auto config = defaultConfigLines();
    // Has to be set before the ViewerRun is made, as its constructor starts the desktop. This
    // value gives the grid of 25 rows and 40 columns.
    config[0] = "7";
    ViewerRun viewer(config);
    viewer.drive.writeFile("desk/LONG.TXT", test::crlfLines(numberedLines(50)));
    const auto pages = viewer.view("C:\\desk\\LONG.TXT", {extendedKey(kDown)});
    ASSERT_EQ(pages.size(), 2U);
    const std::vector<std::string>& page = pages[0];
    ASSERT_EQ(page.size(), 25U);
    // The rest of the first row, columns 30 to 40, is blank and trimmed away. The second row keeps
    // the blanks before its text.
    EXPECT_EQ(page[0], kTitle.substr(0, 29));  // the title wraps after 40 columns
    EXPECT_EQ(page[1], kTitle.substr(40));
    EXPECT_EQ(page[2], "file : C:\\desk\\LONG.TXT");
    EXPECT_EQ(page[3], "line 1*");
    EXPECT_EQ(page[22], "line 20******");
    // The help text breaks inside a word, "es" and "cape", so no blank is lost at column 40 and
    // the two rows join to the exact text.
    EXPECT_EQ(page[23] + page[24], kHelp);
    EXPECT_EQ(pages[1][3], "line 2**");
    EXPECT_EQ(pages[1][23] + pages[1][24], kHelp);
    EXPECT_EQ(viewer.run.shell.machine.display.pixels(), viewer.desktop);
}

// The viewer waits for keys through the clock: the same keys give the same run, to the same
// virtual time.
TEST(TextViewer, WaitsForKeysTheSameWayEveryRun) {
    std::vector<double> endTimes;
    std::vector<std::vector<std::vector<std::string>>> pages;
    for (int run = 0; run < 2; ++run) {
        ViewerRun viewer;
        viewer.drive.writeFile("desk/LONG.TXT", test::crlfLines(numberedLines(30)));
        pages.push_back(viewer.view("C:\\desk\\LONG.TXT",
                                    {extendedKey(kDown), asciiKey('a'), extendedKey(kDown)}));
        endTimes.push_back(viewer.run.host.now());
    }
    // Compared exactly, without a tolerance: a wait that depended on real time could end at
    // slightly different moments.
    EXPECT_EQ(endTimes[0], endTimes[1]);
    EXPECT_EQ(pages[0], pages[1]);
}

// Rows count from 1. On the full grid the text takes rows 5 to 25, and 5 + 21 - 1 = 25 leaves two
// rows free above the help. At 40 columns the title fills rows 1 and 2, so the path moves to 3,
// the text takes 4 to 23, and the wrapped help has 24 and 25.
TEST(ViewerLayout, FitsTheGrid) {
    const ViewerLayout full = viewerLayout(30, 80);
    EXPECT_EQ(full.firstLineRow, 5);
    EXPECT_EQ(full.lineRows, 21);
    EXPECT_EQ(full.helpRow, 28);
    const ViewerLayout small = viewerLayout(25, 40);
    EXPECT_EQ(small.pathRow, 3);
    EXPECT_EQ(small.firstLineRow, 4);
    EXPECT_EQ(small.lineRows, 20);
    EXPECT_EQ(small.helpRow, 24);
    const ViewerLayout text = viewerLayout(25, 80);
    EXPECT_EQ(text.lineRows, 21);
    EXPECT_EQ(text.helpRow, 25);
}

}  // namespace
}  // namespace dovrin
