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
};

}  // namespace dovrin
