// The directory lister: a folder's files as the DIR command lists them, read back from
// DIRLIST.TXT into the listing table and sorted by one of ten orders.
//
// An entry is the first 43 characters of one DIR line; columns count from 1:
//
//   columns  1-8   name, left-aligned         "BOOT    "
//   column   9     blank
//   columns 10-12  extension, left-aligned    "BAS"
//   columns 13-26  size, right-aligned        "           512"   (16-20 "<DIR>" for folders)
//   columns 29-36  date mm-dd-yy              "06-15-99"
//   columns 38-43  time hh:mm then a or p     " 9:05p"            (hour blank-padded)
//
// so "BOOT     BAS           512  06-15-99  9:05p". A size of seven digits or more reaches
// column 20 or further left, into the columns 9-20 that the desktop reads as the extension.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

class Machine;

struct ListingTable {
    static constexpr int kEntries = 256;  // 0-255; entry 0 is never used
    static constexpr int16_t kMaxListed = kEntries - 1;
    std::array<std::string, kEntries> entries;
    int16_t listingCount = 0;  // entries 1..listingCount hold the listed files
};

// Order codes: 0 keeps the DIR order; odd codes sort ascending, the even code after each
// descending, by name (1, 2), extension (3, 4), size text (5, 6), date (7, 8) and time
// (9, 10). Codes outside 0-10 sort nothing.
enum class ListingOrder : int16_t {
    None = 0,
    NameAscending = 1,
    NameDescending = 2,
    ExtensionAscending = 3,
    ExtensionDescending = 4,
    SizeAscending = 5,
    SizeDescending = 6,
    DateAscending = 7,
    DateDescending = 8,
    TimeAscending = 9,
    TimeDescending = 10,
};

// The sort key of an entry for an order code, cut from its columns (shorter when the entry
// is): name 1-8, extension 10-12, size 13-26, date 29-34, time 38-43. The date and time keys
// are meant for entries already rewritten by sortableEntry. "" for codes outside 1-10.
std::string_view listingKey(std::string_view entry, int orderCode);

// An entry rewritten so that its key sorts as text. For the dates (codes 7, 8) columns 29-34
// become yymmdd and 35-36 keep the year, so "06-15-99" gives "99061599"; for the times (codes
// 9, 10) columns 38-43 become the a/p letter, then hh:mm, so " 9:05p" gives "p 9:05". Other
// codes, and entries too short to hold the field, are left as they are. restoredEntry undoes
// the rewrite.
std::string sortableEntry(std::string entry, int orderCode);
std::string restoredEntry(std::string entry, int orderCode);

// Sorts entries 1..listingCount by the key of the order code with the iterative quicksort of
// the lister: an explicit stack of 128 bound pairs, the pivot the key of the middle entry,
// the smaller part sorted first. Not stable: entries with equal keys end where the
// partitioning leaves them, which is part of the behaviour. Codes 0 and outside 1-10 sort
// nothing.
void sortListing(ListingTable& table, int orderCode);

class DirectoryLister {
public:
    explicit DirectoryLister(Machine& machine) : machine_(machine) {}

    // Lists `folder` (a DOS path without a closing backslash) with `mask` through
    // "DIR folder\mask>DIRLIST.TXT" in the current directory, reads the file into the table,
    // deletes it and sorts by the order code. Folders are left out; at most 255 files are
    // kept; a listing without its summary line ends at the end of the file. Entries beyond the
    // new count keep what an earlier listing left there.
    void listDirectory(ListingTable& table, std::string_view folder, std::string_view mask,
                       int orderCode);

private:
    Machine& machine_;
};

}  // namespace dovrin
