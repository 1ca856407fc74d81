// The watch over a drive's files: a change of desk, gfx or dovrin.ini, or of what tmp is, is
// told once it has settled, the file changed last when several did; tmp's files and other
// folders are not watched. The kernel's notes and polling tell the same.
#include "host/common/drive_watcher.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_drive.h"

namespace dovrin::test {
namespace {

constexpr double kLook = DriveWatcher::kLookIntervalSeconds;

// Sets the file's time apart from the others', as a later save would.
void touch(const TestDrive& drive, const std::string& file, int secondsLater) {
    const std::filesystem::path path = drive.root() / file;
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(secondsLater));
}

class DriveWatcherTest : public ::testing::TestWithParam<DriveWatcher::Method> {};

TEST_P(DriveWatcherTest, TellsASettledChangeOnce) {
    TestDrive drive;
    drive.writeFile("desk/A.BAS", "a");
    DriveWatcher watcher(drive.root(), GetParam());
    ASSERT_EQ(watcher.method(), GetParam());
    double now = 0;
    EXPECT_FALSE(watcher.poll(now));
    drive.writeFile("tmp/X.TMP", "written by the shell");
    drive.writeFile("NOTES.TXT", "not watched");
    EXPECT_FALSE(watcher.poll(now += kLook));

    drive.writeFile("desk/A.BAS", "a changed");
    touch(drive, "desk/A.BAS", 2);
    drive.writeFile("desk/B.BAS", "b");
    touch(drive, "desk/B.BAS", 1);
    EXPECT_FALSE(watcher.poll(now += kLook)) << "seen, not yet settled";
    EXPECT_FALSE(watcher.poll(now + kLook / 2)) << "too soon for another look";
    EXPECT_EQ(watcher.poll(now += kLook), drive.root() / "desk/A.BAS");
    EXPECT_FALSE(watcher.poll(now += kLook));

    for (const char* file : {"gfx/WALL.BMP", "dovrin.ini"}) {
        drive.writeFile(file, "new");
        touch(drive, file, 5);
        EXPECT_FALSE(watcher.poll(now += kLook));
        EXPECT_EQ(watcher.poll(now += kLook), drive.root() / file);
    }
    std::filesystem::remove(drive.root() / "desk/B.BAS");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_EQ(watcher.poll(now += kLook), drive.root() / "desk/B.BAS");

    // A file made and removed again between two looks, as the shell's open of a missing
    // picture does, and reading the files change nothing.
    drive.writeFile("gfx/NONE.BMP", "");
    std::filesystem::remove(drive.root() / "gfx/NONE.BMP");
    (void)drive.readFile("desk/A.BAS");
    (void)drive.readFile("dovrin.ini");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_FALSE(watcher.poll(now += kLook));
}

// tmp become a link, and back a folder; gfx removed and made anew, then a file saved in it.
TEST_P(DriveWatcherTest, TellsWhatTmpIsAndWatchesAFolderMadeAnew) {
    TestDrive drive;
    TempFolder outside;
    drive.writeFile("gfx/ICON.ICO", "as it was");
    DriveWatcher watcher(drive.root(), GetParam());
    double now = 0;
    EXPECT_FALSE(watcher.poll(now));
    std::filesystem::remove_all(drive.root() / "tmp");
    std::filesystem::create_directory_symlink(outside.path(), drive.root() / "tmp");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_EQ(watcher.poll(now += kLook), drive.root() / "tmp");
    std::filesystem::remove(drive.root() / "tmp");
    std::filesystem::create_directory(drive.root() / "tmp");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_EQ(watcher.poll(now += kLook), drive.root() / "tmp");

    std::filesystem::remove_all(drive.root() / "gfx");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_TRUE(watcher.poll(now += kLook));
    std::filesystem::create_directory(drive.root() / "gfx");
    EXPECT_FALSE(watcher.poll(now += kLook));
    watcher.poll(now += kLook);  // the new folder, told or not: it holds nothing yet
    drive.writeFile("gfx/ICON.ICO", "saved anew");
    EXPECT_FALSE(watcher.poll(now += kLook));
    EXPECT_EQ(watcher.poll(now += kLook), drive.root() / "gfx/ICON.ICO");
}

INSTANTIATE_TEST_SUITE_P(EachMethod, DriveWatcherTest,
                         ::testing::Values(DriveWatcher::Method::Notified,
                                           DriveWatcher::Method::Polled),
                         [](const ::testing::TestParamInfo<DriveWatcher::Method>& info) {
                             return info.param == DriveWatcher::Method::Notified ? "Notified"
                                                                                 : "Polled";
                         });

}  // namespace
}  // namespace dovrin::test
