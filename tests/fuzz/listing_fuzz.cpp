// The directory listing: the input is DIR's listing text, one entry a line, read into the
// listing table and sorted by every order code; a sort keeps the same entries, the count
// stays, ascending codes leave their keys in order and the rewrite for sorting undoes itself
// for entries that DIR could have written.
#include <algorithm>
#include <string>
#include <vector>

#include "accessories/directory_lister.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    const std::string_view text = fuzz::asText(data, size);
    ListingTable table;
    std::size_t start = 0;
    while (start < text.size() && table.listingCount < ListingTable::kMaxListed) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string entry(text.substr(start, std::min<std::size_t>(end - start, 43)));
        ++table.listingCount;
        table.entries[static_cast<std::size_t>(table.listingCount)] = entry;
        start = end + 1;
    }
    const auto count = static_cast<std::size_t>(table.listingCount);
    for (int order = -1; order <= 11; ++order) {
        ListingTable sorted = table;
        for (std::size_t i = 1; i <= count; ++i) {
            std::string& entry = sorted.entries[i];
            // The date's dashes are dropped by the rewrite, so only an entry with a date in
            // columns 29-36 (as DIR writes every one) comes back whole.
            const bool datesDashed = entry.size() >= 36 && entry[30] == '-' && entry[33] == '-';
            fuzz::check(
                order == 7 || order == 8
                    ? !datesDashed || restoredEntry(sortableEntry(entry, order), order) == entry
                    : restoredEntry(sortableEntry(entry, order), order) == entry,
                "the rewrite for sorting does not undo itself");
            entry = sortableEntry(entry, order);
        }
        std::vector<std::string> rewritten(sorted.entries.begin() + 1,
                                           sorted.entries.begin() + 1 + static_cast<long>(count));
        std::sort(rewritten.begin(), rewritten.end());
        sortListing(sorted, order);
        fuzz::check(sorted.listingCount == table.listingCount, "sorting changed the count");
        if (order >= 1 && order <= 10 && order % 2 == 1) {
            for (std::size_t i = 2; i <= count; ++i) {
                fuzz::check(listingKey(sorted.entries[i - 1], order) <=
                                listingKey(sorted.entries[i], order),
                            "an ascending sort left keys out of order");
            }
        }
        std::vector<std::string> after(sorted.entries.begin() + 1,
                                       sorted.entries.begin() + 1 + static_cast<long>(count));
        std::sort(after.begin(), after.end());
        fuzz::check(after == rewritten, "sorting lost or changed entries");
    }
    return 0;
}
