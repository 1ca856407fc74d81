// Shutdowns that cannot empty tmp name what they leave behind and end all the same; a desk of
// thousands of long names that share their start boots with every alias in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_drive.h"
#include "support/unprivileged.h"

namespace dovrin {
namespace {

namespace fs = std::filesystem;
using test::asciiKey;

constexpr char kEscape = 27;

TEST(ShutdownFaults, ATmpThatCannotBeEmptiedIsNamedAndTheShellStillEnds) {
    const std::optional<std::string> answer = test::runUnprivileged([] {
        test::TestDrive drive;
        drive.writeBootScript({"' Vyro_file boot", "newwin 0 100 50 Stays", "rest", "goto rest"});
        test::ShellRun run(drive);
        run.startDesktop();
        run.runPassesFor(1);
        fs::permissions(drive.root() / "tmp", fs::perms::owner_write, fs::perm_options::remove);
        // The first Escape closes the window, the second ends the shell from the desktop.
        run.host.scheduleKey(run.host.now() + 0.5, asciiKey(kEscape));
        run.host.scheduleKey(run.host.now() + 1.5, asciiKey(kEscape));
        ::testing::internal::CaptureStderr();
        run.runPassesFor(10);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        fs::permissions(drive.root() / "tmp", fs::perms::owner_all);
        return std::string(run.shell.values.programEnded() ? "ended" : "running") + "|" +
               std::to_string(drive.tmpFiles().size()) + "|" + messages;
    });
    if (!answer) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(answer->substr(0, answer->find('|', 6) + 1), "ended|2|") << *answer;
    EXPECT_NE(answer->find("dovrin: 2 file(s) of "), std::string::npos) << *answer;
    EXPECT_NE(answer->find("could not be deleted and stay behind: BACK 1, FRONT 1"),
              std::string::npos)
        << *answer;
}

TEST(ManyNames, TwentyThousandLongNamesSharingTheirStartBootWithTheirAliases) {
    test::TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "rest", "goto rest"});
    constexpr int kNames = 20000;
    for (int i = 1; i <= kNames; ++i) {
        std::FILE* file = std::fopen(
            (drive.root() / "desk" / ("longname_" + std::to_string(i) + ".bas")).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    test::ShellRun run(drive);
    run.startDesktop();
    run.runPassesFor(1);
    DosServices& dos = run.shell.machine.dos;
    // Sorted by host name, longname_1, _10, _100, ... come first and take the low numbers.
    EXPECT_EQ(dos.dosNameOf("C:\\desk\\longname_1.bas"), "LONGNA~1.BAS");
    EXPECT_EQ(dos.dosNameOf("C:\\desk\\longname_10.bas"), "LONGNA~2.BAS");
    EXPECT_EQ(dos.dosNameOf("C:\\desk\\LONGNA~2.BAS"), "LONGNA~2.BAS");
    EXPECT_EQ(dos.dosNameOf("C:\\desk\\longname_9999.bas"), "LO~20000.BAS");
    EXPECT_EQ(dos.listFolder("C:\\desk").size(), std::size_t{kNames} + 1);
}

}  // namespace
}  // namespace dovrin
