// The pieces link together into a shell on the headless host.
#include <gtest/gtest.h>

#include "support/test_drive.h"

namespace dovrin::testing {
namespace {

TEST(Skeleton, ShellBuildsOnHeadlessHost) {
    TestDrive drive;
    ShellRun run(drive);
    EXPECT_EQ(run.shell.snapshot().currentScript, 0);
}

}  // namespace
}  // namespace dovrin::testing
