// Reading \dovrin.ini into the configuration table and the numbers of its entries.
#include "desktop/config_table.h"

#include <optional>
#include <vector>

#include "machine/dos_services.h"
#include "script/tokenizer.h"

namespace dovrin {

const std::string& ConfigTable::text(ConfigEntry entry) const {
    // A static string gives the returned reference something to refer to after the call when the
    // entry is out of range.
    static const std::string kNoEntry;
    const auto k = static_cast<int>(entry);
    return k >= 1 && k < kEntries ? entries[static_cast<std::size_t>(k)] : kNoEntry;
}

double ConfigTable::number(ConfigEntry entry) const {
    // Blanks count for nothing anywhere in a number, so " 1 2" reads as 12.
    std::string compact;
    // Tabs are dropped as well as blanks, and an entry outside the table arrives here as empty
    // text.
    for (char c : text(entry)) {
        if (c != ' ' && c != '\t') {
            compact.push_back(c);
        }
    }
    // Only a decimal number counts: the "&" forms of the script language are no number here.
    if (!compact.empty() && compact.front() == '&') {
        return 0;
    }
    return numericValue(compact);
}

DisplayMode ConfigTable::displayMode() const {
    return static_cast<DisplayMode>(roundToInt16(number(ConfigEntry::DisplayMode)));
}

void ConfigTable::readText(std::string_view text) {
    // Clearing first keeps values of an earlier read from surviving when the new text has fewer
    // lines.
    entries = {};
    int entry = 1;
    std::size_t start = 0;
    while (start < text.size() && entry < kEntries) {
        std::size_t end = text.find('\n', start);
        // Without a final line feed, this is the end of the text, so the loop stops after that
        // line.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // Here end < text.size() means that a line feed was found; a carriage return at the very
        // end of the text stays in the value.
        if (end < text.size() && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The empty test comes first because front() needs a character. The lines "'x", "12", ""
        // and "1" fill entry 1 with "12", leave entry 2 empty and put "1" in entry 3.
        if (line.empty() || line.front() != '\'') {
            entries[static_cast<std::size_t>(entry)] = line;
            ++entry;
        }
        start = next;
    }
}

bool ConfigTable::readFile(DosServices& dos, std::string_view dosPath) {
    tooLargeBytes = 0;
    const std::optional<std::vector<uint8_t>> bytes = dos.readWholeFile(dosPath);
    if (!bytes) {
        // The size is asked for only after a failed read, to tell a file over the limit from other
        // failures.
        const std::optional<uint64_t> size = dos.fileSize(dosPath);
        if (size && *size > DosServices::kMaxWholeFileBytes) {
            tooLargeBytes = *size;
        }
        return false;
    }
    // The view borrows the bytes only during this call, since readText copies each value into its
    // entry.
    readText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

}  // namespace dovrin
