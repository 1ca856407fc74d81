// The watch over a drive's files: a change of desk, gfx or dovrin.ini is told once it has
// settled, the file changed last when several did; tmp and other folders are not watched.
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

TEST(DriveWatcher, TellsASettledChangeOnce) {
    TestDrive drive;
    drive.writeFile("desk/A.BAS", "a");
    DriveWatcher watcher(drive.root());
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
}

}  // namespace
}  // namespace dovrin::test
