// A backing file swapped for a link out of the drive at the moment a window writes it: the file
// outside stays as it was, the host hears why, and the window is not opened without its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"
#include "support/test_drive.h"

namespace dovrin {
namespace {

namespace fs = std::filesystem;

TEST(BackingFileLink, ABackFileSwappedForALinkOutOfTheDriveIsNotFollowed) {
    test::TestDrive drive;
    test::TempFolder outside;
    const fs::path victim = outside.path() / "victim.txt";
    outside.writeFile("victim.txt", "outside the drive");
    drive.writeBootScript({"' Vyro_file boot", "newwin 0 100 50 Linked", "rest", "goto rest"});
    test::ShellRun run(drive);

    int swaps = 0;
    run.shell.machine.dos.setFileOpenHook([&](const fs::path& hostPath) {
        std::string name = hostPath.filename().string();
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (name == "BACK 1" && swaps == 0) {
            ++swaps;
            std::error_code ignored;
            fs::remove(hostPath, ignored);
            fs::create_symlink(victim, hostPath);
        }
    });
    ::testing::internal::CaptureStderr();
    run.startDesktop();
    run.runPassesFor(1);
    const std::string messages = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(outside.readFile("victim.txt"), "outside the drive");
    EXPECT_NE(messages.find("dovrin: cannot write the backing file C:\\tmp\\back 1"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("\\\\"), std::string::npos) << messages;
    EXPECT_EQ(run.shell.snapshot().windowCount, 0);
}

}  // namespace
}  // namespace dovrin
