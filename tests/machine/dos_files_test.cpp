// Files by handle: text lines and items, binary positions, and handles that are not open.
#include <gtest/gtest.h>

#include "dos_temp_folder.h"
#include "host/headless/headless_host.h"
#include "machine/dos_services.h"

namespace dovrin::test {
namespace {

// Three files are open at the same time, and each handle keeps its own place in its file.
TEST(DosTextFiles, LinesEndAtCrLfOrLoneLf) {
    DosTempFolder folder;
    folder.write("a.txt", "one\r\ntwo\nthree\r\n\r\nlast");
    folder.write("b.txt", "a\r\nb\r\n");
    folder.write("c.txt", "text\r\n\x1a garbage after the end marker\r\n");
    HeadlessHost host;
    DosServices dos(host, folder.drive());

    const int a = dos.openInputFile("C:\\\\a.txt");
    ASSERT_NE(a, 0);
    // The end is not reported before the empty fourth line or before "last", which has no line
    // end. A loop that reads until atEndOfFile therefore gets both.
    for (const char* expected : {"one", "two", "three", "", "last"}) {
        EXPECT_FALSE(dos.atEndOfFile(a));
        EXPECT_EQ(dos.readLine(a), expected);
    }
    EXPECT_TRUE(dos.atEndOfFile(a));
    // Reading past the end gives the same empty string as an empty line, so only atEndOfFile tells
    // the two apart.
    EXPECT_EQ(dos.readLine(a), "");

    // The end comes right after the last line end: no empty line follows it.
    const int b = dos.openInputFile("B.TXT");
    EXPECT_EQ(dos.readLine(b), "a");
    EXPECT_EQ(dos.readLine(b), "b");
    EXPECT_TRUE(dos.atEndOfFile(b));

    const int c = dos.openInputFile("c.txt");
    EXPECT_EQ(dos.readLine(c), "text");
    // The byte 0x1A ends the text although more bytes follow it, and the end is reported as soon
    // as the line before it has been read.
    EXPECT_TRUE(dos.atEndOfFile(c));
}

TEST(DosTextFiles, OverlongLinesAreCutAndTheRestSkipped) {
    DosTempFolder folder;
    const std::size_t max = DosServices::kMaxLineLength;
    // One line over the limit, one exactly at it and one just below. Of the first, max characters
    // are returned and the other 5000 dropped, so the next read starts at the "y" line.
    folder.write("long.txt", std::string(max + 5000, 'x') + "\r\n" + std::string(max, 'y') +
                                 "\r\n" + std::string(max - 1, 'z') + "\r\nnext\r\n");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    const int handle = dos.openInputFile("long.txt");
    EXPECT_EQ(dos.readLine(handle), std::string(max, 'x'));
    // A line of exactly max characters must take its CR LF with it, or an empty line would turn up
    // before the "z" line.
    EXPECT_EQ(dos.readLine(handle), std::string(max, 'y'));
    EXPECT_EQ(dos.readLine(handle), std::string(max - 1, 'z'));
    EXPECT_EQ(dos.readLine(handle), "next");
    EXPECT_TRUE(dos.atEndOfFile(handle));
}

TEST(DosTextFiles, ItemsEndAtCommasAndLineEnds) {
    DosTempFolder folder;
    // Blanks before an item are dropped and those inside or after it stay, hence "beta " with its
    // blank. An empty line is one empty item. A line holding only a comma is two, one before the
    // comma and one after it.
    folder.write("items.txt", "  alpha, beta ,gamma\r\n\r\n Volume in drive C\r\n,\r\nend");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    const int handle = dos.openInputFile("items.txt");
    for (const char* expected :
         {"alpha", "beta ", "gamma", "", "Volume in drive C", "", "", "end"}) {
        EXPECT_EQ(dos.readItem(handle), expected);
    }
    EXPECT_TRUE(dos.atEndOfFile(handle));
}

TEST(DosFileHandles, HandlesRunOutAndBadOnesAreHarmless) {
    DosTempFolder folder;
    folder.write("a.txt", "x\r\n");
    std::filesystem::create_directory(folder.drive() / "sub");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    // Handle 0 stands for a failed open, so real handles start at 1. A missing file, a folder and
    // a path off the drive all give 0.
    EXPECT_EQ(dos.openInputFile("missing.txt"), 0);
    EXPECT_EQ(dos.openInputFile("sub"), 0);
    EXPECT_EQ(dos.openInputFile("..\\a.txt"), 0);

    for (int expected = 1; expected <= DosServices::kMaxOpenFiles; ++expected) {
        EXPECT_EQ(dos.openInputFile("a.txt"), expected);
    }
    // With every handle taken, an open fails with 0 even for a file that exists. Text and binary
    // files draw on the same set of handles.
    EXPECT_EQ(dos.openInputFile("a.txt"), 0);
    EXPECT_EQ(dos.openBinaryFile("b.bin"), 0);
    dos.closeFile(3);
    // The lowest free handle is given out, here the 3 just closed. After closeAllFiles that is 1
    // again.
    EXPECT_EQ(dos.openBinaryFile("b.bin"), 3);
    dos.closeAllFiles();
    EXPECT_EQ(dos.openInputFile("a.txt"), 1);

    uint8_t byte = 0;
    // Only handle 1 is open at this point, so the list has a negative number, zero, a closed
    // handle and larger numbers. Reads give nothing, a seek leaves the position at 0, and closing
    // is allowed.
    for (int bad : {-1, 0, 2, 9, 1000}) {
        EXPECT_EQ(dos.readLine(bad), "");
        EXPECT_EQ(dos.readItem(bad), "");
        EXPECT_TRUE(dos.atEndOfFile(bad));
        EXPECT_EQ(dos.readBytes(bad, 1, &byte), 0u);
        EXPECT_EQ(dos.writeBytes(bad, 1, &byte), 0u);
        dos.seekFile(bad, 5);
        EXPECT_EQ(dos.filePosition(bad), 0);
        EXPECT_EQ(dos.fileLength(bad), 0);
        dos.closeFile(bad);
    }
}

TEST(DosBinaryFiles, PositionsAreOneBasedAndTheFileGrows) {
    DosTempFolder folder;
    // The folder has to exist beforehand: opening a binary file creates the file but not its
    // folder, as the last check of this test shows.
    std::filesystem::create_directory(folder.drive() / "tmp");
    HeadlessHost host;
    DosServices dos(host, folder.drive());
    const int handle = dos.openBinaryFile("C:\\\\tmp\\front 1");
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(folder.exists("tmp/front 1"));
    EXPECT_EQ(dos.fileLength(handle), 0);
    EXPECT_EQ(dos.filePosition(handle), 0);

    const uint8_t hello[] = {'H', 'E', 'L', 'L', 'O'};
    EXPECT_EQ(dos.writeBytes(handle, 5, hello), 5u);
    EXPECT_EQ(dos.filePosition(handle), 5);  // the number of the last byte written
    EXPECT_EQ(dos.fileLength(handle), 5);

    std::array<uint8_t, 5> buffer{};
    // Seeking to byte n leaves the position at n - 1, the number of the byte before it. From byte
    // 2, reading three bytes gives bytes 2 to 4, "ELL", and position 4 of 5, so the end is not
    // reached yet.
    dos.seekFile(handle, 2);
    EXPECT_EQ(dos.filePosition(handle), 1);
    EXPECT_EQ(dos.readBytes(handle, 3, buffer.data()), 3u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "ELL");
    EXPECT_EQ(dos.filePosition(handle), 4);
    EXPECT_FALSE(dos.atEndOfFile(handle));

    // Past the end: fewer bytes, the rest of the buffer zeros, the position after the last byte.
    buffer.fill(0xEE);
    EXPECT_EQ(dos.readBytes(handle, 5, buffer.data()), 1u);
    EXPECT_EQ(buffer, (std::array<uint8_t, 5>{'O', 0, 0, 0, 0}));
    EXPECT_EQ(dos.filePosition(handle), 5);
    EXPECT_TRUE(dos.atEndOfFile(handle));

    // Writing beyond the end fills the gap with zeros.
    dos.seekFile(handle, 8);
    const uint8_t mark = '!';
    EXPECT_EQ(dos.writeBytes(handle, 1, &mark), 1u);
    // Byte 8 is the new last byte, and bytes 6 and 7 are the gap between it and the old end at 5.
    EXPECT_EQ(dos.fileLength(handle), 8);
    dos.seekFile(handle, 0);  // before byte 1: taken as byte 1
    EXPECT_EQ(dos.filePosition(handle), 0);
    // Closed before the host reads the file, so the check does not depend on whether writes are
    // held back until then.
    dos.closeFile(handle);
    // The length is given because the text contains zero bytes: without it the string would end
    // after "HELLO".
    EXPECT_EQ(folder.read("tmp/front 1"), std::string("HELLO\0\0!", 8));

    // Reopening keeps the contents.
    const int again = dos.openBinaryFile("C:\\\\tmp\\FRONT 1");
    EXPECT_EQ(dos.fileLength(again), 8);
    // A write right after a read goes on from where the read ended.
    EXPECT_EQ(dos.readBytes(again, 1, buffer.data()), 1u);
    const uint8_t lower = 'e';
    // The read took byte 1, so this replaces byte 2 and the next read starts at byte 3. Only the
    // "E" changes and the length stays 8.
    EXPECT_EQ(dos.writeBytes(again, 1, &lower), 1u);
    EXPECT_EQ(dos.readBytes(again, 2, buffer.data()), 2u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "LL");
    dos.closeFile(again);
    EXPECT_EQ(folder.read("tmp/front 1"), std::string("HeLLO\0\0!", 8));
    EXPECT_EQ(dos.openBinaryFile("C:\\\\nofolder\\x"), 0);
}

}  // namespace
}  // namespace dovrin::test
