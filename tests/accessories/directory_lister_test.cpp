// The directory lister: the sort's order on equal keys for every order code, the date and
// time rewrites, and whole listings of real folders through DIR.
#include "accessories/directory_lister.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

using test::TempFolder;

// An entry in the DIR layout: name 1-8, extension 10-12, size 13-26, date 29-36, time 38-43.
std::string entryLine(const std::string& name, const std::string& extension,
                      const std::string& size, const std::string& date, const std::string& time) {
    std::string line = name;
    line.resize(8, ' ');
    line += " " + extension;
    line.resize(12, ' ');
    line += std::string(14 - size.size(), ' ') + size + "  " + date + " " + time;
    return line;
}

// Sorts the lines as the lister does: rewritten, sorted, put back.
std::vector<std::string> sorted(const std::vector<std::string>& lines, int orderCode) {
    ListingTable table;
    for (const std::string& line : lines) {
        ++table.listingCount;
        table.entries[static_cast<std::size_t>(table.listingCount)] =
            sortableEntry(line, orderCode);
    }
    sortListing(table, orderCode);
    std::vector<std::string> result;
    for (int i = 1; i <= table.listingCount; ++i) {
        result.push_back(restoredEntry(table.entries[static_cast<std::size_t>(i)], orderCode));
    }
    return result;
}

// Four entries whose keys for one order are big, small, big, small, told apart by a tag in
// a column that order does not read. Worked through by hand, the partitioning leaves them as
// 4 2 1 3 ascending and 3 1 4 2 descending: equal keys do not keep their order.
struct EqualKeyCase {
    int ascendingCode;
    std::string small;
    std::string big;
};

std::string equalKeyEntry(int code, const std::string& key, char tag) {
    const std::string tagText(1, tag);
    switch (code) {
        case 1:
            return entryLine(key, tagText, "1", "01-01-90", " 1:00a");
        case 3:
            return entryLine(tagText, key, "1", "01-01-90", " 1:00a");
        case 5:
            return entryLine(tagText, "TXT", key, "01-01-90", " 1:00a");
        case 7:
            return entryLine(tagText, "TXT", "1", key, " 1:00a");
        default:
            return entryLine(tagText, "TXT", "1", "01-01-90", key);
    }
}

TEST(ListingSort, EqualKeysEndWhereThePartitioningLeavesThem) {
    const std::vector<EqualKeyCase> cases = {
        {1, "ABE", "ZED"},           {3, "BAS", "TXT"},
        {5, "999", "1000"},           // right-aligned, so by value
        {7, "12-31-00", "01-01-99"},  // two-digit years: 00 before 99
        {9, "11:59a", "12:30a"},      // 12:30a is half past midnight, after 11:59a
    };
    for (const EqualKeyCase& c : cases) {
        const std::vector<std::string> lines = {
            equalKeyEntry(c.ascendingCode, c.big, 'A'),
            equalKeyEntry(c.ascendingCode, c.small, 'B'),
            equalKeyEntry(c.ascendingCode, c.big, 'C'),
            equalKeyEntry(c.ascendingCode, c.small, 'D'),
        };
        EXPECT_EQ(sorted(lines, c.ascendingCode),
                  (std::vector<std::string>{lines[3], lines[1], lines[0], lines[2]}))
            << "order " << c.ascendingCode;
        EXPECT_EQ(sorted(lines, c.ascendingCode + 1),
                  (std::vector<std::string>{lines[2], lines[0], lines[3], lines[1]}))
            << "order " << c.ascendingCode + 1;
    }
}

TEST(ListingSort, TimesSortByLetterThenPaddedHour) {
    const std::vector<std::string> times = {"12:30p", " 1:00p", "12:30a", " 9:05a", "11:59a"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < times.size(); ++i) {
        lines.push_back(entryLine("F" + std::to_string(i), "TXT", "1", "01-01-90", times[i]));
    }
    EXPECT_EQ(sorted(lines, 9),
              (std::vector<std::string>{lines[3], lines[4], lines[2], lines[1], lines[0]}));
}

TEST(ListingSort, RewritesAndPutsBackDateAndTime) {
    const std::string line = entryLine("BOOT", "BAS", "512", "06-15-99", " 9:05p");
    EXPECT_EQ(line, "BOOT     BAS           512  06-15-99  9:05p");
    EXPECT_EQ(sortableEntry(line, 7), "BOOT     BAS           512  99061599  9:05p");
    EXPECT_EQ(sortableEntry(line, 10), "BOOT     BAS           512  06-15-99 p 9:05");
    for (int code = 0; code <= 11; ++code) {
        EXPECT_EQ(restoredEntry(sortableEntry(line, code), code), line) << code;
    }
    EXPECT_EQ(sortableEntry("SHORT    TXT", 7), "SHORT    TXT");  // too short to rewrite
}

TEST(ListingSort, CodesOutsideOneToTenAndEmptyTablesSortNothing) {
    const std::vector<std::string> lines = {entryLine("B", "", "1", "01-01-90", " 1:00a"),
                                            entryLine("A", "", "1", "01-01-90", " 1:00a")};
    for (int code : {0, -1, 11, 300}) {
        EXPECT_EQ(sorted(lines, code), lines) << code;
    }
    ListingTable empty;
    sortListing(empty, 1);
    EXPECT_EQ(empty.listingCount, 0);
}

// A sort of many entries with few distinct keys ends ordered and loses no entry.
TEST(ListingSort, LongListsEndOrderedWithEveryEntry) {
    std::vector<std::string> lines;
    for (int i = 0; i < 255; ++i) {
        lines.push_back(entryLine("N" + std::to_string((i * 37) % 255), std::to_string(i % 3),
                                  std::to_string((i * 11) % 7), "01-01-90", " 1:00a"));
    }
    for (int code = 1; code <= 10; ++code) {
        std::vector<std::string> result = sorted(lines, code);
        ASSERT_EQ(result.size(), lines.size());
        for (std::size_t i = 1; i < result.size(); ++i) {
            const std::string first = sortableEntry(result[i - 1], code);
            const std::string second = sortableEntry(result[i], code);
            const std::string_view a = listingKey(first, code);
            const std::string_view b = listingKey(second, code);
            EXPECT_TRUE(code % 2 == 1 ? a <= b : a >= b) << code << " at " << i;
        }
        std::vector<std::string> before = lines;
        std::sort(before.begin(), before.end());
        std::sort(result.begin(), result.end());
        EXPECT_EQ(result, before) << code;
    }
}

// Real folders listed through DIR.
class DirectoryListerTest : public ::testing::Test {
protected:
    // A file of desk with a modification time in local time.
    void makeFile(const std::string& name, int year, int month, int day, int hour, int minute,
                  uintmax_t sizeBytes = 10) {
        const std::filesystem::path path = drive.path() / "desk" / name;
        drive.writeFile("desk/" + name, "");
        std::filesystem::resize_file(path, sizeBytes);
        test::setLocalTime(path, year, month, day, hour, minute);
    }

    std::vector<std::string> listed(int orderCode) {
        lister.listDirectory(table, "C:\\desk", "*.*", orderCode);
        return {table.entries.begin() + 1, table.entries.begin() + 1 + table.listingCount};
    }

    TempFolder drive{"desk", "tmp"};
    HeadlessHost host;
    Machine machine{host, drive.path()};
    DirectoryLister lister{machine};
    ListingTable table;
};

TEST_F(DirectoryListerTest, ListsFilesWithoutFoldersAndDeletesTheListing) {
    makeFile("ZETA.TXT", 1999, 6, 15, 0, 30);       // 12:30a
    makeFile("ALPHA.BAS", 2000, 1, 2, 11, 59);      // 11:59a
    makeFile("MID", 1999, 12, 31, 23, 5, 1234567);  // seven digits reach column 20
    drive.makeFolder("desk/SUB");

    EXPECT_EQ(listed(0), (std::vector<std::string>{
                             "ALPHA    BAS            10  01-02-00 11:59a",
                             "MID                1234567  12-31-99 11:05p",
                             "ZETA     TXT            10  06-15-99 12:30a",
                         }));
    EXPECT_FALSE(drive.exists("DIRLIST.TXT"));

    EXPECT_EQ(listed(2).front().substr(0, 4), "ZETA");
    // Two-digit years: 01-02-00 first, then 06-15-99 and 12-31-99, shown as mm-dd-yy again.
    EXPECT_EQ(listed(7).front().substr(0, 5), "ALPHA");
    EXPECT_EQ(table.entries[2].substr(0, 4), "ZETA");
    EXPECT_EQ(table.entries[3].substr(28), "12-31-99 11:05p");
    // 11:59a, then 12:30a (half past midnight), then 11:05p; the times shown as before.
    const std::vector<std::string> byTime = listed(9);
    ASSERT_EQ(byTime.size(), 3U);
    EXPECT_EQ(byTime[0].substr(0, 5), "ALPHA");
    EXPECT_EQ(byTime[1].substr(0, 4), "ZETA");
    EXPECT_EQ(byTime[2].substr(37), "11:05p");
    EXPECT_EQ(listed(5).back().substr(0, 3), "MID");
}

TEST_F(DirectoryListerTest, FoldersAloneGiveNoEntriesAndOldEntriesStay) {
    makeFile("OLD.TXT", 2001, 1, 1, 1, 0);
    listed(1);
    ASSERT_EQ(table.listingCount, 1);
    std::filesystem::remove(drive.path() / "desk" / "OLD.TXT");
    drive.makeFolder("desk/ONE");
    drive.makeFolder("desk/TWO");
    EXPECT_TRUE(listed(1).empty());
    EXPECT_EQ(table.entries[1].substr(0, 3), "OLD");  // not cleared, not counted
}

TEST_F(DirectoryListerTest, KeepsTheFirst255Files) {
    for (int i = 0; i < 300; ++i) {
        drive.writeFile("desk/F" + std::to_string(1000 + i) + ".TXT", "");
    }
    const std::vector<std::string> entries = listed(2);
    ASSERT_EQ(entries.size(), 255U);
    EXPECT_EQ(entries.front().substr(0, 5), "F1254");  // the first 255 in DIR's order
    EXPECT_EQ(entries.back().substr(0, 5), "F1000");
    EXPECT_FALSE(drive.exists("DIRLIST.TXT"));
}

TEST_F(DirectoryListerTest, AMissingFolderListsNothing) {
    EXPECT_TRUE(listed(1).empty());
    lister.listDirectory(table, "C:\\nowhere", "*.*", 1);
    EXPECT_EQ(table.listingCount, 0);
    EXPECT_FALSE(drive.exists("DIRLIST.TXT"));
}

}  // namespace
}  // namespace dovrin
