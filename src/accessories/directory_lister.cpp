// The directory lister: DIR into DIRLIST.TXT, the lines read back into the listing table,
// and the sort with its rewritten date and time columns.
#include "accessories/directory_lister.h"

#include <string>
#include <utility>

#include "machine/machine.h"

namespace dovrin {

namespace {

// Has DOS write a folder's DIR output to a file, turns its file lines into entries of at most 43
// characters and sorts them by plain text comparison of a few columns. listDirectory drives the
// rest: it rewrites date or time columns with sortableEntry while reading, hands the table to
// sortListing, which compares the pieces listingKey cuts out, and puts the columns back with
// restoredEntry. The sort has to fall between those two rewrites, because the DIR form of a date
// or time does not sort as text. The caller's table, its entries and their count, is the state
// these steps share.
constexpr std::size_t kEntryLength = 43;
constexpr int kHeaderLines = 5;
constexpr int kStackPlaces = 128;  // places 1-128 of each bound stack

// Zero-based start and length of each order's key columns.
struct KeyColumns {
    std::size_t start;
    std::size_t length;
};

constexpr KeyColumns kNameKey{0, 8};       // columns 1-8
constexpr KeyColumns kExtensionKey{9, 3};  // columns 10-12
// Sizes are right-aligned with blanks, and a blank sorts before a digit, so text order follows the
// number: "   512" comes before "  1024".
constexpr KeyColumns kSizeKey{12, 14};     // columns 13-26
constexpr KeyColumns kDateKey{28, 6};      // columns 29-34, yymmdd after the rewrite
constexpr KeyColumns kTimeKey{37, 6};      // columns 38-43, a/p then hh:mm after it
constexpr std::size_t kDateEnd = 36;       // the date fills columns 29-36
constexpr std::size_t kFolderColumn = 15;  // "<DIR>" in columns 16-20

bool isDateOrder(int orderCode) {
    return orderCode == 7 || orderCode == 8;
}

bool isTimeOrder(int orderCode) {
    return orderCode == 9 || orderCode == 10;
}

bool isSortingOrder(int orderCode) {
    return orderCode >= 1 && orderCode <= 10;
}

// The summary line that ends the entries begins with eight blanks.
bool isEndLine(std::string_view line) {
    return line.size() >= 8 && line.substr(0, 8) == "        ";
}

bool isFolderLine(std::string_view line) {
    // The length is tested first because substr throws when its start lies past the end of the
    // line.
    return line.size() >= kFolderColumn + 5 && line.substr(kFolderColumn, 5) == "<DIR>";
}

}  // namespace

// An odd code and the even code after it share a key; sortListing applies the direction. The
// result is a view into the entry's own characters, so it must not be used after the entry
// changes.
std::string_view listingKey(std::string_view entry, int orderCode) {
    KeyColumns columns{0, 0};
    switch (orderCode) {
        case 1:
        case 2:
            columns = kNameKey;
            break;
        case 3:
        case 4:
            columns = kExtensionKey;
            break;
        case 5:
        case 6:
            columns = kSizeKey;
            break;
        case 7:
        case 8:
            columns = kDateKey;
            break;
        case 9:
        case 10:
            columns = kTimeKey;
            break;
        default:
            return {};
    }
    // An entry that ends before the key's columns gets the empty key, which compares lower than
    // any text, instead of making substr throw.
    if (columns.start >= entry.size()) {
        return {};
    }
    return entry.substr(columns.start, columns.length);
}

std::string sortableEntry(std::string entry, int orderCode) {
    if (isDateOrder(orderCode) && entry.size() >= kDateEnd) {
        // mm-dd-yy in 29-36 becomes yymmdd-yy: year, month and day into 29-34.
        const std::string date = entry.substr(kDateKey.start, 8);
        // Six characters replace six, so the entry keeps its length and the length tests in
        // restoredEntry pick out the same entries again.
        entry.replace(kDateKey.start, 6, date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2));
    } else if (isTimeOrder(orderCode) && entry.size() >= kTimeKey.start + kTimeKey.length) {
        // hh:mma becomes ahh:mm.
        const std::string time = entry.substr(kTimeKey.start, 6);
        // The letter now decides first, and the blank padding of the hour puts "p 9:05" before
        // "p10:15".
        entry.replace(kTimeKey.start, 6, time.substr(5, 1) + time.substr(0, 5));
    }
    return entry;
}

std::string restoredEntry(std::string entry, int orderCode) {
    if (isDateOrder(orderCode) && entry.size() >= kDateEnd) {
        const std::string date = entry.substr(kDateKey.start, 6);  // yymmdd
        // "990615" gives 06, 15 and 99, joined to "06-15-99". All eight columns are written
        // because the rewrite covered both dashes.
        entry.replace(kDateKey.start, 8,
                      date.substr(2, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 2));
    } else if (isTimeOrder(orderCode) && entry.size() >= kTimeKey.start + kTimeKey.length) {
        const std::string time = entry.substr(kTimeKey.start, 6);  // ahh:mm
        entry.replace(kTimeKey.start, 6, time.substr(1, 5) + time.substr(0, 1));
    }
    return entry;
}

namespace {

// The entries of a listing in the order a sort code asks for.
struct SortedEntries {
    std::array<std::string, ListingTable::kEntries>& entries;
    int orderCode;
    bool ascending;

    std::string_view key(int16_t index) const {
        return listingKey(entries[static_cast<std::size_t>(index)], orderCode);
    }
    // "Comes before" in the sort's direction.
    bool before(std::string_view a, std::string_view b) const { return ascending ? a < b : a > b; }
};

// One partition of the entries low..high around the key of the middle one: afterwards those
// up to the returned j come no later than it and those from the returned i no earlier.
std::pair<int16_t, int16_t> partitionEntries(const SortedEntries& order, int16_t low,
                                             int16_t high) {
    int16_t i = low;
    int16_t j = high;
    const std::string pivot(order.key(static_cast<int16_t>((low + high) / 2)));
    do {
        while (order.before(order.key(i), pivot)) {
            ++i;
        }
        while (order.before(pivot, order.key(j))) {
            --j;
        }
        if (i <= j) {
            std::swap(order.entries[static_cast<std::size_t>(i)],
                      order.entries[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    return {i, j};
}

}  // namespace

void sortListing(ListingTable& table, int orderCode) {
    if (!isSortingOrder(orderCode) || table.listingCount < 1) {
        return;
    }
    const SortedEntries order{table.entries, orderCode, orderCode % 2 == 1};
    std::array<int16_t, kStackPlaces + 1> lowBounds{};
    std::array<int16_t, kStackPlaces + 1> highBounds{};
    int p = 1;
    auto push = [&](int16_t low, int16_t high) {
        // The smaller part is always sorted first, so at most about log2(255) pairs wait.
        if (p <= kStackPlaces) {
            lowBounds[static_cast<std::size_t>(p)] = low;
            highBounds[static_cast<std::size_t>(p)] = high;
            ++p;
        }
    };
    push(1, table.listingCount);
    do {
        --p;
        int16_t low = lowBounds[static_cast<std::size_t>(p)];
        int16_t high = highBounds[static_cast<std::size_t>(p)];
        do {
            const auto [i, j] = partitionEntries(order, low, high);
            if (j - low < high - i) {
                if (i < high) {
                    push(i, high);
                }
                high = j;
            } else {
                if (low < j) {
                    push(low, j);
                }
                low = i;
            }
        } while (low < high);
    } while (p != 1);
}

void DirectoryLister::listDirectory(ListingTable& table, std::string_view folder,
                                    std::string_view mask, int orderCode) {
    DosServices& dos = machine_.dos;
    const std::string listingFile = "DIRLIST.TXT";
    dos.runCommand("DIR " + std::string(folder) + "\\" + std::string(mask) + ">" + listingFile);

    // Cleared before the open, so a listing that cannot be read leaves an empty table rather than
    // the earlier count.
    table.listingCount = 0;
    const int handle = dos.openInputFile(listingFile);
    if (handle == 0) {
        machine_.host.showMessage("dovrin: the DIR listing of " + DosServices::tidyDosPath(folder) +
                                  " could not be read, so no files are listed");
        return;
    }
    for (int line = 0; line < kHeaderLines; ++line) {
        dos.readItem(handle);
    }
    // Rewritten entries must all be put back, also when the sort itself is left out.
    const int rewriteCode = isSortingOrder(orderCode) ? orderCode : 0;
    while (!dos.atEndOfFile(handle)) {
        const std::string line = dos.readLine(handle);
        if (isEndLine(line)) {
            break;
        }
        // Tested before the full-table check and the count, so folders take none of the 255
        // places.
        if (isFolderLine(line)) {
            continue;
        }
        if (table.listingCount == ListingTable::kMaxListed) {
            break;  // the table's 255 places are full
        }
        ++table.listingCount;
        table.entries[static_cast<std::size_t>(table.listingCount)] =
            sortableEntry(line.substr(0, kEntryLength), rewriteCode);
    }
    dos.closeFile(handle);
    dos.deleteFiles(listingFile);

    if (!table.entries[1].empty() && rewriteCode != 0) {
        sortListing(table, rewriteCode);
    }
    for (int16_t index = 1; index <= table.listingCount; ++index) {
        std::string& entry = table.entries[static_cast<std::size_t>(index)];
        entry = restoredEntry(std::move(entry), rewriteCode);
    }
}

}  // namespace dovrin
