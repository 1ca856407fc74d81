// The command interpreter and wildcard deletion: the DIR listing's columns, deletion confined to
// the folder its pattern names, and programs started without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "dos_temp_folder.h"
#include "host/headless/headless_host.h"
#include "machine/dos_services.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

// Splits a listing into its lines, without their line ends. "a\r\n\r\n" gives "a" and "": start
// moves from 0 to 3 to 5, the size of the text. An empty text gives no lines and passes the check
// below, while text left after the last CR LF fails it.
std::vector<std::string> crLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// One folder holds an entry for each kind of row: a plain file, a long name, a size too large for
// 32 bits and a subfolder. The rows come back ordered by DOS name, with the subfolder among the
// files.
TEST(DosDir, ListingHasTheFixedColumns) {
    DosTempFolder folder;
    folder.write("desk/BOOT.BAS", std::string(1234, 'b'));
    folder.write("desk/long file name.txt", "");
    folder.write("desk/huge.dat", "");
    // 5,000,000,000 is above 4,294,967,295, so a size or a total kept in 32 bits would print wrong
    // digits.
    fs::resize_file(folder.drive() / "desk/huge.dat", 5'000'000'000ULL);  // sparse
    fs::create_directory(folder.drive() / "desk/sub");
    setLocalTime(folder.drive() / "desk/BOOT.BAS", 2026, 3, 5, 0, 30);
    setLocalTime(folder.drive() / "desk/long file name.txt", 1999, 12, 31, 23, 59);
    setLocalTime(folder.drive() / "desk/huge.dat", 2000, 1, 2, 12, 0);
    setLocalTime(folder.drive() / "desk/sub", 2026, 7, 14, 9, 5);
    // Set last among the steps that touch desk: creating an entry in a folder renews the folder's
    // own modification time, which would spoil the time expected for "." and "..".
    setLocalTime(folder.drive() / "desk", 2026, 7, 14, 13, 5);

    HeadlessHost host;
    DosServices dos(host, folder.drive());
    // The command line exactly as the directory lister builds it.
    ASSERT_TRUE(dos.runCommand("DIR " + dos.currentPath() + "\\desk\\*.*>DIRLIST.TXT"));
    const std::vector<std::string> lines = crLfLines(folder.read("DIRLIST.TXT"));
    // Five heading lines, six entries and two summary lines. This is an ASSERT because the fixed
    // indexes below would otherwise run past the end of the vector.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Volume in drive C is DOVRIN");
    EXPECT_EQ(lines[2].substr(0, 25), " Volume Serial Number is ");
    // The heading gives the folder's DOS name in capitals, though the host folder is called
    // "desk".
    EXPECT_EQ(lines[3], " Directory of C:\\DESK");
    EXPECT_EQ(lines[4], "");
    //                   123456789012345678901234567890123456789012345
    EXPECT_EQ(lines[5], ".              <DIR>        07-14-26  1:05p");
    // ".." shows the time of desk, the listed folder. Its real parent is the drive's root, whose
    // time the test never sets.
    EXPECT_EQ(lines[6], "..             <DIR>        07-14-26  1:05p");
    // The name is padded to 8 characters, then come a blank, the extension and the size,
    // right-aligned to end at column 26. Half past midnight is 12:30a and noon, in the next row,
    // is 12:00p: hour 0 and hour 12 both print as 12.
    EXPECT_EQ(lines[7], "BOOT     BAS          1234  03-05-26 12:30a");
    EXPECT_EQ(lines[8], "HUGE     DAT    5000000000  01-02-00 12:00p");
    EXPECT_EQ(lines[9], "LONGFI~1 TXT             0  12-31-99 11:59p");
    EXPECT_EQ(lines[10], "SUB            <DIR>        07-14-26  9:05a");
    for (std::size_t i : {5, 6, 10}) {
        EXPECT_EQ(lines[i].substr(15, 5), "<DIR>");
    }
    // The files are BOOT, HUGE and LONGFI~1, and their sizes add up to 1234 + 5000000000 + 0 =
    // 5000001234. The directories are ".", ".." and SUB, so the dot entries count as well.
    EXPECT_EQ(lines[11].substr(0, 17), "        3 file(s)");
    EXPECT_NE(lines[11].find(" 5000001234 bytes"), std::string::npos) << lines[11];
    EXPECT_EQ(lines[12].substr(0, 16), "        3 dir(s)");
}

TEST(DosDir, MasksRedirectionAndMissingFolders) {
    DosTempFolder folder;
    folder.write("desk/BOOT.BAS", "x");
    folder.write("desk/CALC.EXE", "x");
    folder.write("desk/readme", "x");
    folder.write("desk/sub/DEEP.BAS", "x");
    HeadlessHost host;
    DosServices dos(host, folder.drive());

    struct Case {
        const char* commandLine;
        const char* output;  // relative to the drive
        // The first 12 characters of each expected entry row: the name padded to 8, a blank and
        // the extension padded to 3. An empty list means that nothing matches.
        std::vector<std::string> names;
    };
    // The cases share one drive and their order matters: the first lists desk\sub before the third
    // writes list.txt into it, which would add a row. A folder named without a mask lists its
    // contents, dot entries included.
    const Case cases[] = {
        {"DIR C:\\desk\\sub>x", "x", {".           ", "..          ", "DEEP     BAS"}},
        {"DIR C:\\\\desk\\*.BAS > out.txt", "out.txt", {"BOOT     BAS"}},
        {"dir \\desk\\readme >\\desk\\sub\\list.txt", "desk/sub/list.txt", {"README      "}},
        // "?" stands for at most one character: README is one too long.
        {"DIR C:\\desk\\?????.*>x", "x", {"BOOT     BAS", "CALC     EXE", "SUB         "}},
        {"DIR C:\\desk\\*.COM>x", "x", {}},
        {"DIR C:\\nofolder\\*.*>x", "x", {}},
    };
    for (const Case& c : cases) {
        dos.runCommand(c.commandLine);
        const std::vector<std::string> lines = crLfLines(folder.read(c.output));
        // With no match that makes 7 lines. Several cases write to the same file "x", so the count
        // also shows that ">" replaces an earlier listing and does not append to it.
        ASSERT_EQ(lines.size(), 5 + c.names.size() + 2) << c.commandLine;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(lines[5 + i].substr(0, 12), c.names[i]) << c.commandLine;
        }
        // A missing folder still ends in the summary, so a reader of the listing stops.
        EXPECT_EQ(lines[5 + c.names.size()].substr(0, 8), std::string(8, ' ')) << c.commandLine;
    }
    // The current folder is the drive's root, so ".." would put the file in the host folder above
    // the drive. The command fails and nothing is created there.
    EXPECT_FALSE(dos.runCommand("DIR C:\\desk>..\\escape.txt"));
    EXPECT_FALSE(fs::exists(folder.outside() / "escape.txt"));
}

TEST(DosDelete, WildcardsStayInTheirFolder) {
    struct Case {
        const char* pattern;
        int deleted;
        // In byte order, as std::sort leaves the names: capitals come before small letters, so "B"
        // precedes "long name.txt".
        std::vector<std::string> remaining;  // of the files in tmp
    };
    // "*.*" also takes names without an extension, while "*" takes only those: B and readme. In
    // "a?.txt" the "?" may stand for nothing, so both A.TXT and AB.TXT go. Wildcards in the folder
    // part, a path that climbs off the drive and a pattern without a file name delete nothing.
    const Case cases[] = {
        {"C:\\\\tmp\\*.*", 5, {}},
        {"C:\\tmp\\*.TXT", 3, {"B", "readme"}},
        {"\\tmp\\a?.txt", 2, {"B", "long name.txt", "readme"}},
        {"C:\\tmp\\*", 2, {"A.TXT", "AB.TXT", "long name.txt"}},
        {"C:\\tmp\\README", 1, {"A.TXT", "AB.TXT", "B", "long name.txt"}},
        {"C:\\tmp\\long name.txt", 1, {"A.TXT", "AB.TXT", "B", "readme"}},
        {"C:\\tmp\\LONGNA~1.TXT", 1, {"A.TXT", "AB.TXT", "B", "readme"}},
        {"C:\\tmp\\nothing.*", 0, {"A.TXT", "AB.TXT", "B", "long name.txt", "readme"}},
        {"C:\\tm?\\*.*", 0, {"A.TXT", "AB.TXT", "B", "long name.txt", "readme"}},
        {"C:\\tmp\\..\\..\\*.*", 0, {"A.TXT", "AB.TXT", "B", "long name.txt", "readme"}},
        {"C:\\tmp\\", 0, {"A.TXT", "AB.TXT", "B", "long name.txt", "readme"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, since the deletions of one case would change the counts
        // of the next.
        DosTempFolder folder;
        for (const char* name : {"A.TXT", "AB.TXT", "B", "readme", "long name.txt"}) {
            folder.write(std::string("tmp/") + name, "x");
        }
        folder.write("tmp/sub/C.TXT", "x");
        folder.write("TOP.TXT", "x");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything is deleted. It stands two levels above tmp, where the "..\\.." pattern points.
        std::ofstream(folder.outside() / "OUT.TXT") << "x";

        HeadlessHost host;
        DosServices dos(host, folder.drive());
        EXPECT_EQ(dos.deleteFiles(c.pattern), c.deleted) << c.pattern;
        std::vector<std::string> remaining;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.drive() / "tmp")) {
            if (entry.is_regular_file()) {
                remaining.push_back(entry.path().filename().string());
            }
        }
        // directory_iterator gives its entries in no specified order, so they are sorted before
        // the comparison.
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(remaining, c.remaining) << c.pattern;
        EXPECT_TRUE(folder.exists("tmp/sub/C.TXT")) << c.pattern;
        EXPECT_TRUE(folder.exists("TOP.TXT")) << c.pattern;
        EXPECT_TRUE(fs::exists(folder.outside() / "OUT.TXT")) << c.pattern;
    }
}

// Writes the file first and then replaces its mode. The default gives the owner read, write and
// execute rights, so the script could really run if something started it.
void writeScript(const DosTempFolder& folder, const std::string& relativePath,
                 const std::string& body, fs::perms permissions = fs::perms::owner_all) {
    folder.write(relativePath, body);
    fs::permissions(folder.drive() / relativePath, permissions);
}

TEST(DosPrograms, HandedToTheHostAsAnArgumentVector) {
    DosTempFolder folder;
    // A shell reading this name or these arguments would create x, y or z.
    writeScript(folder, "desk/go;touch x", "#!/bin/sh\nprintf '%s|' \"$@\" > ran.txt\n");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    // The alias comes from "go;touch x" by dropping the semicolon and the blank, which leaves
    // GOTOUCHX, and keeping six letters before "~1".
    ASSERT_TRUE(dos.runCommand("C:\\\\desk\\GOTOUC~1 one;touch y $(touch z) `touch z`"));
    ASSERT_EQ(host.programsRun().size(), 1u);
    const ProgramRequest& request = host.programsRun().front();
    EXPECT_EQ(request.dosName, "GOTOUC~1");
    EXPECT_EQ(request.hostPath, folder.drive() / "desk/go;touch x");
    // The program's full host path comes first, then the rest of the command line cut at blanks
    // only. Semicolons, "$(" and backquotes stay as plain characters, so "$(touch z)" becomes two
    // arguments.
    EXPECT_EQ(request.arguments, (std::vector<std::string>{request.hostPath.string(), "one;touch",
                                                           "y", "$(touch", "z)", "`touch", "z`"}));
    // The program is to start in the drive's root, the current folder, and not in desk where it
    // lies.
    EXPECT_EQ(request.workingFolder, folder.drive());
    // The headless host only records the request.
    EXPECT_FALSE(folder.exists("ran.txt"));
}

TEST(DosPrograms, ProgramsThatCannotBeFoundAreReported) {
    DosTempFolder folder;
    fs::create_directory(folder.drive() / "desk");
    // A folder with a program's name: finding the name is not enough, it must be a file.
    fs::create_directory(folder.drive() / "desk/FOLDER.EXE");
    HeadlessHost host;
    host.setEchoMessages(false);
    DosServices dos(host, folder.drive());
    for (const char* commandLine :
         {"C:\\\\desk\\MISSING.EXE", "C:\\\\desk\\FOLDER.EXE", "C:\\\\..\\bin\\sh"}) {
        const std::size_t before = host.messages().size();
        EXPECT_FALSE(dos.runCommand(commandLine)) << commandLine;
        // Exactly one new message for each failed command. It also guards the call of back()
        // below, which needs a message to be there.
        ASSERT_EQ(host.messages().size(), before + 1) << commandLine;
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(host.messages().back().rfind("Bad command or file name: ", 0), 0u);
    }
    EXPECT_TRUE(host.programsRun().empty());
}

}  // namespace
}  // namespace dovrin::test
