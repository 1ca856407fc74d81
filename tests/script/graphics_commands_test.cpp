// The retrace request of "wait": only its exact form sets it, and exactly one drawing
// statement on the window takes it. The pixels that the drawing statements produce are
// checked by the .BAS fixtures of tests/scripts.
#include <gtest/gtest.h>

#include "script/command_fixture.h"

namespace dovrin::test {
namespace {

using WaitTest = CommandTest;

TEST_F(WaitTest, ExactRequestIsTakenByOneDrawing) {
    start({"' Vyro_file retrace", "newwin 2 10 10 pad", "wait &h3da 8", "circle 50 50 10 14 0",
           "circle 80 50 10 14 0", "wait &H3DA 8", "wait &h3da 9", "pset 5 5 3"});
    passes(2);  // the marker line and "newwin"
    ASSERT_EQ(shell().snapshot().focusedWindow, 1);
    EXPECT_EQ(window(1).retraceWait, 0);

    passes(1);
    EXPECT_EQ(window(1).retraceWait, 1);
    passes(1);  // the first circle waits for the retrace and takes the request
    EXPECT_EQ(window(1).retraceWait, 0);
    EXPECT_NE(display().readStatusPort() & 0x08, 0) << "the circle did not wait for the retrace";
    passes(1);
    EXPECT_EQ(window(1).retraceWait, 0);

    passes(2);  // upper-case port, wrong bit
    EXPECT_EQ(window(1).retraceWait, 0);
    EXPECT_EQ(slot().programCounter, 7);
}

TEST_F(WaitTest, PsetOutsideKindTwoLeavesTheRequest) {
    start({"' Vyro_file retrace", "newwin 0 10 10 text", "wait &h3da 8", "pset 5 5 3", "cls"});
    passes(4);
    EXPECT_EQ(window(1).retraceWait, 1);
    passes(1);
    EXPECT_EQ(window(1).retraceWait, 0);
}

}  // namespace
}  // namespace dovrin::test
