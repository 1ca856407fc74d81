// Files are opened beneath the drive: a name swapped for a link out of the drive at the moment
// it is opened is refused, FIFOs never hold the shell up, cached listings follow the folder,
// and aliases stay what they were for many names.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "dos_temp_folder.h"
#include "host/headless/headless_host.h"
#include "machine/dos_names.h"
#include "machine/dos_services.h"
#include "support/unprivileged.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A drive with tmp\back 1, and beside it a file and a folder with a "back 1" of its own, both
// "outside"; a name below the drive ("tmp/back 1", "tmp") can be swapped for a link to them.
struct SwapScene {
    DosTempFolder folder;
    fs::path outsideFile = folder.outside() / "victim";
    fs::path outsideFolder = folder.outside() / "elsewhere";

    SwapScene() {
        folder.write("tmp/back 1", "inside");
        std::ofstream(outsideFile) << "outside";
        fs::create_directory(outsideFolder);
        std::ofstream(outsideFolder / "back 1") << "outside";
    }
    void swapForLink(const std::string& swapped) const {
        const fs::path path = folder.drive() / swapped;
        fs::remove_all(path);
        if (swapped == "tmp") {
            fs::create_directory_symlink(outsideFolder, path);
        } else {
            fs::create_symlink(outsideFile, path);
        }
    }
    bool outsideUntouched() const {
        return readHostFile(outsideFile) == "outside" &&
               readHostFile(outsideFolder / "back 1") == "outside";
    }
};

TEST(DosBeneath, ANameSwappedForALinkOutOfTheDriveWhileItOpensIsRefused) {
    struct Case {
        const char* what;
        const char* swapped;  // the host name below the drive that becomes a link
        std::function<bool(DosServices&)> operation;  // true when it reports success
    };
    const std::vector<uint8_t> image(100, 0xAA);
    const Case cases[] = {
        {"whole write", "tmp/back 1",
         [&](DosServices& dos) { return dos.writeWholeFile("C:\\\\tmp\\back 1", image); }},
        {"binary write", "tmp/back 1",
         [&](DosServices& dos) {
             const int handle = dos.openBinaryFile("C:\\tmp\\back 1");
             return handle != 0 && dos.writeBytes(handle, image.size(), image.data()) > 0;
         }},
        {"whole read", "tmp/back 1",
         [](DosServices& dos) { return dos.readWholeFile("\\tmp\\back 1").has_value(); }},
        {"text read", "tmp/back 1",
         [](DosServices& dos) {
             const int handle = dos.openInputFile("\\tmp\\back 1");
             return handle != 0 && !dos.readLine(handle).empty();
         }},
        {"DIR output", "tmp/back 1",
         [](DosServices& dos) { return dos.runCommand("DIR >\\tmp\\back 1"); }},
        {"deletion in a folder swapped", "tmp",
         [](DosServices& dos) { return dos.deleteFiles("C:\\tmp\\*.*") > 0; }},
    };
    for (const Case& c : cases) {
        const SwapScene scene;
        HeadlessHost host;
        DosServices dos(host, scene.folder.drive());

        const fs::path swapped = scene.folder.drive() / c.swapped;
        bool swappedOnce = false;
        dos.setFileOpenHook([&](const fs::path& hostPath) {
            if (swappedOnce || hostPath.lexically_normal() != swapped.lexically_normal()) {
                return;
            }
            swappedOnce = true;
            scene.swapForLink(c.swapped);
        });
        EXPECT_FALSE(c.operation(dos)) << c.what;
        EXPECT_TRUE(swappedOnce) << c.what;
        EXPECT_TRUE(scene.outsideUntouched()) << c.what;
    }
}

// The listings of a lookup are kept and trusted while their folders look unchanged; a file or
// folder swapped for a link out of the drive right after a lookup, quicker than the folder's
// times may move, is refused all the same.
TEST(DosBeneath, ALinkMadeRightAfterALookupIsRefused) {
    for (const std::string swapped : {"tmp/back 1", "tmp"}) {
        const SwapScene scene;
        HeadlessHost host;
        DosServices dos(host, scene.folder.drive());
        ASSERT_EQ(dos.readWholeFile("C:\\tmp\\back 1"),
                  (std::vector<uint8_t>{'i', 'n', 's', 'i', 'd', 'e'}));
        ASSERT_TRUE(dos.writeWholeFile("C:\\tmp\\back 1", {'n', 'e', 'w'}));

        scene.swapForLink(swapped);
        EXPECT_FALSE(dos.readWholeFile("C:\\tmp\\back 1")) << swapped;
        EXPECT_FALSE(dos.writeWholeFile("C:\\tmp\\back 1", {'x'})) << swapped;
        EXPECT_EQ(dos.openBinaryFile("C:\\tmp\\back 1"), 0) << swapped;
        EXPECT_FALSE(dos.fileSize("C:\\tmp\\back 1")) << swapped;
        EXPECT_TRUE(scene.outsideUntouched()) << swapped;
    }
}

TEST(DosBeneath, FifosAndOtherSpecialFilesAreRefusedWithoutWaiting) {
    DosTempFolder folder;
    folder.write("tmp/.keep", "");
    ASSERT_EQ(::mkfifo((folder.drive() / "tmp" / "pipe").c_str(), 0666), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (folder.drive() / "tmp" / "pipe").c_str(), IN_OPEN), 0);
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    EXPECT_FALSE(dos.readWholeFile("\\tmp\\pipe"));
    EXPECT_EQ(dos.openInputFile("\\tmp\\pipe"), 0);
    EXPECT_EQ(dos.openBinaryFile("\\tmp\\pipe"), 0);
    EXPECT_FALSE(dos.writeWholeFile("\\tmp\\pipe", {1}));
    EXPECT_FALSE(dos.runCommand("DIR >\\tmp\\pipe"));
    EXPECT_FALSE(dos.fileExists("\\tmp\\pipe"));
    // None of them opened the FIFO for reading or writing: its kind was looked at first.
    std::array<char, 4096> events{};
    const ssize_t got = ::read(watch, events.data(), events.size());
    EXPECT_LE(got, 0) << "the FIFO was opened";
    ::close(watch);
}

// A file that a cached listing shows is opened without a look at it first; once the name is
// a FIFO instead, the folder has changed, and the FIFO is refused as above.
TEST(DosBeneath, AListedFileSwappedForAFifoIsRefusedWithoutOpeningIt) {
    DosTempFolder folder;
    folder.write("tmp/data", "abc");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    ASSERT_EQ(dos.readWholeFile("\\tmp\\data"), (std::vector<uint8_t>{'a', 'b', 'c'}));
    ASSERT_TRUE(dos.writeWholeFile("\\tmp\\data", {'d'}));
    // The folder's time moves on by at least one tick of the file system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::filesystem::path pipe = folder.drive() / "tmp" / "data";
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, pipe.c_str(), IN_OPEN), 0);
    EXPECT_FALSE(dos.readWholeFile("\\tmp\\data"));
    EXPECT_FALSE(dos.writeWholeFile("\\tmp\\data", {1}));
    std::array<char, 4096> events{};
    EXPECT_LE(::read(watch, events.data(), events.size()), 0) << "the FIFO was opened";
    ::close(watch);
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file the shell writes that has other hard links (to a file outside the drive, or to a
// user's file of the drive) gets a file of its own first: the other names keep their content.
TEST(DosBeneath, FilesWithOtherHardLinksAreReplacedNotWrittenThrough) {
    DosTempFolder folder;
    folder.write("tmp/keep", "");
    folder.write("desk/NOTES.TXT", "the user's notes\r\n");
    std::ofstream(folder.outside() / "secret.txt") << "outside";
    ASSERT_EQ(
        ::link((folder.outside() / "secret.txt").c_str(), (folder.drive() / "tmp/BACK 1").c_str()),
        0);
    ASSERT_EQ(::link((folder.drive() / "desk/NOTES.TXT").c_str(),
                     (folder.drive() / "DIRLIST.TXT").c_str()),
              0);
    HeadlessHost host;
    DosServices dos(host, folder.drive());

    EXPECT_TRUE(dos.writeWholeFile("C:\\tmp\\BACK 1", {1, 2, 3}));
    EXPECT_EQ(folder.read("tmp/BACK 1"), std::string("\x01\x02\x03"));
    EXPECT_EQ(contentsOf(folder.outside() / "secret.txt"), "outside");
    EXPECT_TRUE(dos.runCommand("DIR >>DIRLIST.TXT"));
    EXPECT_EQ(folder.read("desk/NOTES.TXT"), "the user's notes\r\n");
    const std::string listing = folder.read("DIRLIST.TXT");
    EXPECT_EQ(listing.rfind("the user's notes\r\n", 0), 0u) << "the appended file keeps its start";
    EXPECT_NE(listing.find("DESK"), std::string::npos);
    // Said once; no fresh name is left behind.
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("has other hard links"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(folder.drive())) {
        EXPECT_NE(entry.path().filename().string().rfind(".dovrin-", 0), 0u);
    }
    // A binary file with other links is opened for reading only.
    ASSERT_EQ(::link((folder.outside() / "secret.txt").c_str(),
                     (folder.drive() / "desk/IMG.BIN").c_str()),
              0);
    const int handle = dos.openBinaryFile("C:\\desk\\IMG.BIN");
    ASSERT_NE(handle, 0);
    const uint8_t byte = 'X';
    EXPECT_EQ(dos.writeBytes(handle, 1, &byte), 0u);
    dos.closeFile(handle);
    EXPECT_EQ(contentsOf(folder.outside() / "secret.txt"), "outside");
}

TEST(DosBeneath, ListingsShowLinksThatStayOnTheDriveAndDeletionRemovesOnlyTheLink) {
    DosTempFolder folder;
    folder.write("desk/BOOT.BAS", "x");
    std::ofstream(folder.outside() / "secret.txt") << "outside";
    fs::create_symlink("BOOT.BAS", folder.drive() / "desk" / "inside.bas");
    fs::create_symlink("../BOOT.BAS", folder.drive() / "desk" / "stray.bas");
    fs::create_symlink(folder.outside() / "secret.txt", folder.drive() / "desk" / "out.bas");
    fs::create_directory_symlink("..", folder.drive() / "desk" / "parent");
    fs::create_directory_symlink("../..", folder.drive() / "desk" / "above");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    std::vector<std::string> names;
    for (const DosDirectoryEntry& entry : dos.listFolder("C:\\desk")) {
        names.push_back(entry.dosName() + (entry.isFolder ? "/" : "") + " " +
                        std::to_string(entry.sizeBytes));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BOOT.BAS 1", "INSIDE.BAS 1", "PARENT/ 0"}));
    EXPECT_EQ(dos.readWholeFile("C:\\desk\\parent\\desk\\inside.bas"), std::vector<uint8_t>{'x'});
    EXPECT_EQ(dos.deleteFiles("C:\\desk\\*.BAS"), 2);
    EXPECT_EQ(readHostFile(folder.outside() / "secret.txt"), "outside");
}

TEST(DosBeneath, LookupsSeeFilesMadeAndRemovedBehindTheirBack) {
    DosTempFolder folder;
    folder.write("desk/first long name.bas", "1");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    EXPECT_EQ(dos.dosNameOf("\\desk\\FIRSTL~1.BAS"), "FIRSTL~1.BAS");

    // Made in the same instant as the lookup before, it is still found.
    folder.write("desk/fresh.bas", "2");
    EXPECT_EQ(dos.readWholeFile("\\desk\\FRESH.BAS"), std::vector<uint8_t>{'2'});
    // A long name sorted before the first is seen once the folder changed, and gets an alias
    // of its own: the first keeps the one it was shown with.
    folder.write("desk/first long an.bas", "3");
    EXPECT_EQ(dos.readWholeFile("\\desk\\FIRSTL~2.BAS"), std::vector<uint8_t>{'3'});
    EXPECT_EQ(dos.readWholeFile("\\desk\\FIRSTL~1.BAS"), std::vector<uint8_t>{'1'});
    fs::remove(folder.drive() / "desk" / "fresh.bas");
    EXPECT_FALSE(dos.fileExists("\\desk\\FRESH.BAS"));
    EXPECT_FALSE(dos.readWholeFile("\\desk\\FRESH.BAS"));
}

TEST(DosBeneath, DeletionNamesTheFilesItCouldNotDelete) {
    const std::optional<std::string> answer = runUnprivileged([] {
        DosTempFolder folder;
        folder.write("tmp/back 1", "1");
        folder.write("tmp/front 1", "2");
        fs::permissions(folder.drive() / "tmp", fs::perms::owner_write, fs::perm_options::remove);
        HeadlessHost host;
        DosServices dos(host, folder.drive());
        std::vector<std::string> leftBehind;
        const int deleted = dos.deleteFiles("C:\\\\tmp\\*.*", &leftBehind);
        fs::permissions(folder.drive() / "tmp", fs::perms::owner_all);
        std::string answer = std::to_string(deleted);
        for (const std::string& name : leftBehind) {
            answer += "|" + name;
        }
        return answer;
    });
    if (!answer) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(*answer, "0|BACK 1|FRONT 1");
}

// Aliases of names that share their first characters, across the ~9/~10 and ~99/~100 steps,
// with bases that collide after five characters, case twins and short names that look like
// aliases, as the drive has always given them.
TEST(DosNames, ManyNamesSharingTheirStartKeepTheirAliases) {
    std::ifstream in(std::string(DOVRIN_SOURCE_DIR) + "/tests/machine/fixtures/aliases.tsv");
    ASSERT_TRUE(in);
    std::vector<std::string> hostNames;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        hostNames.push_back(line.substr(0, tab));
        expected.push_back(line.substr(tab + 1));
    }
    ASSERT_GT(hostNames.size(), 250u);
    EXPECT_EQ(assignDosNames(hostNames), expected);

    // The order the host lists a folder in changes nothing.
    std::vector<std::string> reversed(hostNames.rbegin(), hostNames.rend());
    std::vector<std::string> reversedAliases = assignDosNames(reversed);
    EXPECT_EQ(std::vector<std::string>(reversedAliases.rbegin(), reversedAliases.rend()), expected);
}

}  // namespace
}  // namespace dovrin::test
