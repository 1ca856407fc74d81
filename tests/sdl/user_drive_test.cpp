// The drive dovrin starts on without --drive: the current folder with a dovrin.ini, else the
// user's drive, made once as a copy of the sample drive, never half made.
#include "host/sdl/user_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace dovrin {
namespace {

using test::TempFolder;

// An unset, empty or relative first argument falls back to .local/share under the home folder. For
// example, "relative/data" with "/home/ada" gives /home/ada/.local/share/dovrin/drive. When the
// home is needed but is missing or relative, there is no folder at all.
TEST(UserDriveTest, TheFolderFollowsXdgDataHomeOrHome) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::optional<std::filesystem::path> folder;
    };
    const Case cases[] = {
        {"/data", "/home/ada", "/data/dovrin/drive"},
        {nullptr, "/home/ada", "/home/ada/.local/share/dovrin/drive"},
        {"", "/home/ada", "/home/ada/.local/share/dovrin/drive"},
        {"relative/data", "/home/ada", "/home/ada/.local/share/dovrin/drive"},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "relative", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userDriveFolder(c.xdgDataHome, c.home), c.folder)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    // The sample is found from the program's own path, by going from bin to the share folder
    // beside it.
    EXPECT_EQ(installedSampleDrive("/usr/bin/dovrin"), "/usr/share/dovrin/drive");
}

// The members are initialised in the order they are declared, so root must stay first: the other
// three paths are built from it.
struct Folders {
    TempFolder root;
    std::filesystem::path current = root.path() / "here";
    std::filesystem::path user = root.path() / "data" / "dovrin" / "drive";
    std::filesystem::path sample = root.path() / "sample";

    Folders() {
        // "here" gets no dovrin.ini and the user's folder is not made, so a test begins as on a
        // first start.
        root.makeFolder("here");
        root.writeFile("sample/dovrin.ini", "12\n");
        root.writeFile("sample/desk/BOOT.BAS", "' Vyro_file boot\r\n");
        // An empty folder, so that a copy which carries over only files is noticed.
        root.makeFolder("sample/tmp");
    }
};

TEST(UserDriveTest, TheUserDriveIsMadeOnceFromTheSample) {
    Folders folders;
    std::string error;
    std::optional<DriveChoice> first =
        chooseDrive(folders.current, folders.user, folders.sample, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->folder, folders.user);
    EXPECT_NE(first->note.find(folders.user.string()), std::string::npos);
    EXPECT_EQ(folders.root.readFile("data/dovrin/drive/desk/BOOT.BAS"), "' Vyro_file boot\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(folders.user / "tmp"));

    // Changes to the user's drive stay; the second start says nothing.
    folders.root.writeFile("data/dovrin/drive/desk/MINE.BAS", "x");
    // MINE.BAS is not in the sample, so a second start that replaced the drive with a fresh copy
    // would lose it.
    std::optional<DriveChoice> second =
        chooseDrive(folders.current, folders.user, folders.sample, error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->folder, folders.user);
    EXPECT_EQ(second->note, "");
    EXPECT_TRUE(folders.root.exists("data/dovrin/drive/desk/MINE.BAS"));
    // Counts the entries of data/dovrin: the drive alone makes 1, and a temporary copy left there
    // would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders.user.parent_path()),
                            std::filesystem::directory_iterator()),
              1);  // no copy left beside it
}

TEST(UserDriveTest, AFolderWithADovrinIniIsItsOwnDrive) {
    Folders folders;
    folders.root.writeFile("here/dovrin.ini", "12\n");
    std::string error;
    std::optional<DriveChoice> choice =
        chooseDrive(folders.current, folders.user, folders.sample, error);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->folder, folders.current);
    // The sample was there to copy, yet choosing the current folder must not make the user's drive
    // as a side effect.
    EXPECT_FALSE(std::filesystem::exists(folders.user));
}

TEST(UserDriveTest, WithoutADriveToStartOnItSaysWhyAndLeavesNothing) {
    Folders folders;
    std::string error;
    EXPECT_FALSE(chooseDrive(folders.current, std::nullopt, folders.sample, error));
    EXPECT_NE(error.find("--drive"), std::string::npos);

    // Emptied so that the next search cannot be satisfied by the message of the call before.
    error.clear();
    EXPECT_FALSE(chooseDrive(folders.current, folders.user, folders.root.path() / "none", error));
    EXPECT_NE(error.find("no sample drive"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folders.user));

    if (::geteuid() == 0) {
        return;  // root writes into read-only folders
    }
    // The parent folder exists but is made read-only (0555), so the sample is found and the making
    // itself fails. It can still be listed, which the check for leftovers needs.
    folders.root.makeFolder("data/dovrin");
    ::chmod((folders.root.path() / "data" / "dovrin").c_str(), 0555);
    error.clear();
    EXPECT_FALSE(chooseDrive(folders.current, folders.user, folders.sample, error));
    EXPECT_NE(error.find("cannot make the drive"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(folders.root.path() / "data" / "dovrin"));
    ::chmod((folders.root.path() / "data" / "dovrin").c_str(), 0755);
}

}  // namespace
}  // namespace dovrin
