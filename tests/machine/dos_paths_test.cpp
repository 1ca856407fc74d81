// Drive C: over a host folder: path resolution, 8.3 names and aliases, whole-file access.
#include <gtest/gtest.h>

#include <fstream>

#include "dos_temp_folder.h"
#include "host/headless/headless_host.h"
#include "machine/dos_names.h"
#include "machine/dos_services.h"

namespace dovrin::test {
namespace {

namespace fs = std::filesystem;

// Case is ignored when a path is looked up, and the result carries the host's own spelling.
// Doubled separators, forward slashes, "." and a ".." that stays on the drive are all accepted.
TEST(DosPaths, ResolvesTheWaysTheShellSpellsPaths) {
    DosTempFolder folder;
    folder.write("desk/BOOT.BAS", "x");
    folder.write("dovrin.ini", "12");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    EXPECT_EQ(dos.currentPath(), "C:\\");

    struct Case {
        const char* dosPath;
        const char* hostRelative;
    };
    const Case cases[] = {
        {"C:\\\\desk\\boot.BAS", "desk/BOOT.BAS"},
        {"C:\\desk\\BOOT.BAS", "desk/BOOT.BAS"},
        {"\\desk\\boot.bas", "desk/BOOT.BAS"},
        {"c:\\DESK\\.\\boot.bas", "desk/BOOT.BAS"},
        {"desk\\..\\dovrin.ini", "dovrin.ini"},
        {"DOVRIN.INI", "dovrin.ini"},
        {"C:/desk//boot.bas", "desk/BOOT.BAS"},
        {"C:\\\\DIRLIST.TXT", "DIRLIST.TXT"},  // a file about to be created
        {"C:\\", "."},
    };
    for (const Case& c : cases) {
        // This name hides the HeadlessHost outside the loop. An empty optional means that the path
        // was refused.
        const std::optional<fs::path> host = dos.resolve(c.dosPath);
        ASSERT_TRUE(host) << c.dosPath;
        // lexically_relative works on the text of the paths alone, so a file that does not exist
        // yet can be compared too. Both sides are normalised, which lets the root compare equal to
        // ".".
        EXPECT_EQ(host->lexically_relative(folder.drive()).lexically_normal(),
                  fs::path(c.hostRelative).lexically_normal())
            << c.dosPath;
    }
    EXPECT_TRUE(dos.fileExists("C:\\\\desk\\boot.BAS"));
    EXPECT_FALSE(dos.fileExists("C:\\\\desk"));
    EXPECT_TRUE(dos.folderExists("C:\\\\desk"));
    EXPECT_FALSE(dos.folderExists("C:\\\\tmp"));
}

TEST(DosPaths, RefusesPathsThatLeaveTheDrive) {
    DosTempFolder folder;
    folder.write("desk/BOOT.BAS", "x");
    std::ofstream(folder.outside() / "secret.txt") << "outside";
    fs::create_directory_symlink(folder.outside(), folder.drive() / "up");
    fs::create_symlink(folder.outside() / "secret.txt", folder.drive() / "secret.txt");
    // The target does not exist, so a plain existence check would take this for a free name, and
    // writing through the link would create new.txt outside the drive.
    fs::create_symlink(folder.outside() / "new.txt", folder.drive() / "dangling.txt");
    // The target is relative to the folder that holds the link, so it leads to desk/BOOT.BAS on
    // the drive.
    fs::create_symlink("desk/BOOT.BAS", folder.drive() / "inside.bas");
    HeadlessHost host;
    DosServices dos(host, folder.drive());

    for (const char* path :
         {"..\\secret.txt", "C:\\..", "C:\\desk\\..\\..\\drive\\desk", "\\up\\secret.txt", "\\up",
          "secret.txt", "dangling.txt", "D:\\desk", "C:\\desk\\BOOT.BAS\\x", "C:\\nofolder\\x.txt",
          "", "C:\\desk\\a*.bas", "C:\\desk\\a|b"}) {
        // A path that leaves the drive is refused even if it comes back, as "..\\..\\drive\\desk"
        // does. A missing last name resolves when its folder exists, but "nofolder\\x.txt" does
        // not. Wildcards, "|" and the empty path are refused as well.
        EXPECT_FALSE(dos.resolve(path)) << path;
    }
    EXPECT_FALSE(dos.writeWholeFile("dangling.txt", {1, 2, 3}));
    EXPECT_FALSE(fs::exists(folder.outside() / "new.txt"));
    EXPECT_FALSE(dos.readWholeFile("secret.txt"));
    // A link that stays on the drive works like the file it names.
    EXPECT_EQ(dos.readWholeFile("inside.bas"), std::vector<uint8_t>{'x'});
}

TEST(DosPaths, WholeFilesRoundTripAndMissingOnesFail) {
    DosTempFolder folder;
    fs::create_directory(folder.drive() / "tmp");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    // Zero, 255 and a CR LF pair show that the bytes are stored as they are, with no text
    // conversion and no stop at a zero.
    const std::vector<uint8_t> bytes = {0, 1, 2, 255, 13, 10};
    ASSERT_TRUE(dos.writeWholeFile("C:\\\\tmp\\back 1", bytes));
    EXPECT_EQ(folder.read("tmp/back 1"), std::string("\0\1\2\xff\r\n", 6));
    EXPECT_EQ(dos.readWholeFile("C:\\\\tmp\\back 1"), bytes);
    ASSERT_TRUE(dos.writeWholeFile("C:\\\\tmp\\BACK 1", {7}));  // the same file, rewritten
    EXPECT_EQ(dos.readWholeFile("C:\\\\tmp\\back 1"), std::vector<uint8_t>{7});
    // Files are written over in place: a longer rewrite grows the file, a shorter one cuts
    // it, and neither leaves old bytes behind.
    const std::vector<uint8_t> longer(40000, 0x5A);
    ASSERT_TRUE(dos.writeWholeFile("C:\\\\tmp\\back 1", longer));
    EXPECT_EQ(dos.readWholeFile("C:\\\\tmp\\back 1"), longer);
    ASSERT_TRUE(dos.writeWholeFile("C:\\\\tmp\\back 1", {1, 2}));
    EXPECT_EQ(folder.read("tmp/back 1"), std::string("\1\2", 2));
    EXPECT_FALSE(dos.readWholeFile("C:\\\\tmp\\front 1"));
    std::ofstream(folder.drive() / "tmp/huge");
    // One byte over the limit is enough for the read to be refused as a whole; no shortened
    // contents come back.
    fs::resize_file(folder.drive() / "tmp/huge", DosServices::kMaxWholeFileBytes + 1);  // sparse
    EXPECT_FALSE(dos.readWholeFile("C:\\\\tmp\\huge"));
    EXPECT_FALSE(dos.readWholeFile("C:\\\\tmp"));
    EXPECT_FALSE(dos.writeWholeFile("C:\\\\tmp", {1}));
    // The folder gfx was never made, and writing a file does not create it.
    EXPECT_FALSE(dos.writeWholeFile("C:\\\\gfx\\x", {1}));
}

// A name that already fits 8.3 keeps its letters in capitals, blank included: "back 1" becomes
// "BACK 1". Others lose blanks, semicolons, extra dots and non-ASCII letters and get six letters
// and a number. A real LONGNA~1.TXT holds that name, so "longnames.txt" moves on to ~2, while
// "longname.text" may use ~1 because its extension differs.
TEST(DosNames, ShortNamesPassAndLongNamesGetStableAliases) {
    const std::vector<std::string> hostNames = {
        "longname.text", "readme.txt", "README.TXT", "LONGNA~1.TXT", "longnames.txt",
        "a b;c.d e",     ".profile",   "x.tar.gz",   "back 1",       "\xc3\xa9t\xc3\xa9.txt",
        "noext"};
    const std::vector<std::string> expected = {
        "LONGNA~1.TEX", "README~1.TXT", "README.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT", "ABC~1.DE",
        "PROFIL~1",     "XTAR~1.GZ",    "BACK 1",     "T~1.TXT",      "NOEXT"};
    EXPECT_EQ(assignDosNames(hostNames), expected);

    // The host's listing order does not change the aliases.
    std::vector<std::string> reversed(hostNames.rbegin(), hostNames.rend());
    std::vector<std::string> reversedNames = assignDosNames(reversed);
    // Each alias stands at the index of its host name, so the result is turned round again before
    // it is compared.
    EXPECT_EQ(std::vector<std::string>(reversedNames.rbegin(), reversedNames.rend()), expected);

    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back("document " + std::to_string(100 + i) + ".txt");
    }
    // The tenth name with the same first letters needs two digits, so the stem shrinks from DOCUME
    // to DOCUM and the whole stays at 8 characters.
    EXPECT_EQ(assignDosNames(many)[9], "DOCUM~10.TXT");
}

TEST(DosNames, AliasesResolveToTheirFiles) {
    DosTempFolder folder;
    folder.write("desk/long file name.txt", "long");
    folder.write("desk/readme.txt", "lower");
    // This needs a host file system that tells capitals from small letters. On any other, this
    // write would replace the contents of readme.txt.
    folder.write("desk/README.TXT", "upper");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    EXPECT_EQ(dos.readWholeFile("C:\\\\desk\\LONGFI~1.TXT"),
              std::vector<uint8_t>({'l', 'o', 'n', 'g'}));
    EXPECT_EQ(dos.readWholeFile("C:\\\\desk\\long file name.txt"),
              std::vector<uint8_t>({'l', 'o', 'n', 'g'}));
    // DOS names win over host spellings: "readme.txt" read as a DOS name is README.TXT, so the
    // file in capitals is returned. The one in small letters is reached through its alias.
    EXPECT_EQ(dos.readWholeFile("C:\\\\desk\\readme.txt"),
              std::vector<uint8_t>({'u', 'p', 'p', 'e', 'r'}));
    EXPECT_EQ(dos.readWholeFile("C:\\\\desk\\README~1.TXT"),
              std::vector<uint8_t>({'l', 'o', 'w', 'e', 'r'}));

    std::vector<std::string> names;
    for (const DosDirectoryEntry& entry : dos.listFolder("C:\\\\desk")) {
        names.push_back(entry.name + "." + entry.extension);
    }
    // The entries are ordered by DOS name, and "." and ".." are not among them, although a DIR
    // listing shows both.
    EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~1.TXT", "README.TXT", "README~1.TXT"}));
}

}  // namespace
}  // namespace dovrin::test
