// Frames offered to a host with a frame interval: a changed picture at most once an interval
// while the shell is busy, and a change held back is offered before the next wait.
#include "machine/frame_presenter.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "support/temp_folder.h"

namespace dovrin::test {
namespace {

// A headless host that shows at most ten frames a second and counts the frames offered.
class TenFramesHost : public HeadlessHost {
public:
    double frameIntervalSeconds() const override { return 0.1; }
    void presentFrame(const FrameView& frame) override {
        ++offered;
        lastPixel = frame.pixels[0];
    }
    int offered = 0;
    uint8_t lastPixel = 0;
};

TEST(FramePresenter, AHostsFrameIntervalHoldsBackChangesUntilItPassesOrAWaitComes) {
    TempFolder drive({"tmp"});
    TenFramesHost host;
    Machine machine(host, drive.path());
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    machine.frames.offerFrame();
    EXPECT_EQ(host.offered, 1);

    // Changes in quick passes: held back within the interval.
    for (int colour = 1; colour <= 5; ++colour) {
        machine.display.setPixel(0, 0, colour);
        machine.frames.offerFrame();
    }
    EXPECT_EQ(host.offered, 1);
    // Once the interval has passed the next pass offers the latest picture.
    machine.clock.waitUntil(machine.clock.monotonicSeconds() + 0.2);
    EXPECT_EQ(host.offered, 2) << "the wait offers the held-back change first";
    EXPECT_EQ(host.lastPixel, 5);
    machine.display.setPixel(0, 0, 6);
    machine.frames.offerFrame();
    EXPECT_EQ(host.offered, 3);
    EXPECT_EQ(host.lastPixel, 6);
    // An unchanged picture is never offered again.
    machine.clock.waitUntil(machine.clock.monotonicSeconds() + 0.2);
    machine.frames.offerFrame();
    EXPECT_EQ(host.offered, 3);
}

}  // namespace
}  // namespace dovrin::test
