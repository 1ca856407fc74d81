// The configuration of \dovrin.ini: entries 1-10 hold its value lines as raw text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrin {

class DosServices;

struct ConfigTable {
    static constexpr int kEntries = 11;  // 0-10; entry 0 is never used
    std::array<std::string, kEntries> entries;

    // The leading decimal number of entry k (blanks ignored, 0 when there is none).
    double number(int k) const;

    // Fills entries 1-10 from the lines of the text (CR LF or LF ends a line): a line that
    // starts with "'" is a comment, every other line, empty ones included, is the next value.
    // Value lines after the tenth are ignored; entries without a line stay empty.
    void readText(std::string_view text);
    // readText of a file of the drive; false, with the table unchanged, when it cannot be
    // read. A file larger than the drive reads whole (DosServices::kMaxWholeFileBytes) is
    // refused, and tooLargeBytes then holds its size (0 after any other outcome).
    bool readFile(DosServices& dos, std::string_view dosPath);
    uint64_t tooLargeBytes = 0;
};

}  // namespace dovrin
