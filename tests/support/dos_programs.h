// DOS programs that tests write into a desk, byte for byte, and what a test needs to run
// them in DOSBox.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace dovrin::test {

// A COM program that creates OUT.TXT in its current folder, writes "ok" into it and ends
// with status 3 (INT 21h functions 3Ch, 40h, 3Eh and 4Ch).
inline std::string statusThreeProgram() {
    static const unsigned char bytes[] = {
        0xb4, 0x3c, 0x31, 0xc9, 0xba, 0x1e, 0x01, 0xcd, 0x21, 0x89,  // create OUT.TXT
        0xc3, 0xb4, 0x40, 0xb9, 0x02, 0x00, 0xba, 0x26, 0x01, 0xcd,  // write "ok"
        0x21, 0xb4, 0x3e, 0xcd, 0x21,                                // close
        0xb8, 0x03, 0x4c, 0xcd, 0x21,                                // end with status 3
        'O',  'U',  'T',  '.',  'T',  'X',  'T',  0x00, 'o',  'k'};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Whether DOSBox is on the PATH. When it is not, the calling test is skipped, or fails when
// DOVRIN_REQUIRE_DOSBOX is set (continuous integration), so it never passes unseen.
inline bool haveDosBox() {
    return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

#define DOVRIN_REQUIRE_DOSBOX_OR_SKIP()                                          \
    do {                                                                         \
        if (!::dovrin::test::haveDosBox()) {                                     \
            if (std::getenv("DOVRIN_REQUIRE_DOSBOX") != nullptr) {               \
                FAIL() << "DOSBox (the dosbox package) is needed for this test"; \
            }                                                                    \
            GTEST_SKIP() << "DOSBox is not installed: the test is skipped";      \
        }                                                                        \
    } while (false)

}  // namespace dovrin::test
