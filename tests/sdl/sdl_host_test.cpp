// The window host on SDL's off-screen video driver: input reaches a busy shell, a wait ends
// at the first input, and closing the window stops the run.
#include "host/sdl/sdl_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/input_port.h"

namespace dovrin {
namespace {

class SdlHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    SdlHost& host() {
        if (!host_) {
            WindowOptions options;
            options.scale = 1;
            options.mute = true;
            host_ = std::make_unique<SdlHost>(options);
        }
        return *host_;
    }

    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }

    std::unique_ptr<SdlHost> host_;
};

TEST_F(SdlHostTest, ABusyShellThatReadsTheClockEveryPassStillGetsItsKeys) {
    InputPort port(host());
    pushText("a");
    // Passes as a busy script makes them: the time read straight from the host and through
    // the port, and the input polled, until the key is there or half a second has passed.
    const auto start = std::chrono::steady_clock::now();
    while (!port.keyPending() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        host().monotonicSeconds();
        port.monotonicSeconds();
        port.pump();
    }
    ASSERT_TRUE(port.keyPending());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(port.takeKey().code, 'a');
}

TEST_F(SdlHostTest, AWaitEndsAtTheFirstInputAndTheClockNeverGoesBack) {
    InputPort port(host());
    const double before = port.monotonicSeconds();
    host().waitUntil(before + 0.05);
    const double afterWait = port.monotonicSeconds();
    EXPECT_GE(afterWait, before + 0.05);

    pushText("xy");
    host().waitUntil(afterWait + 10);
    EXPECT_LT(port.monotonicSeconds(), afterWait + 1) << "the wait ended at the key";
    port.pump();
    ASSERT_TRUE(port.keyPending());
    EXPECT_EQ(port.takeKey().code, 'x');
    ASSERT_TRUE(port.keyPending());
    EXPECT_EQ(port.takeKey().code, 'y');

    double last = port.monotonicSeconds();
    for (int i = 0; i < 100000; ++i) {
        const double now = i % 3 == 0 ? host().monotonicSeconds() : port.monotonicSeconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST_F(SdlHostTest, ClosingTheWindowStopsTheRun) {
    InputPort port(host());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_THROW(host().waitUntil(host().monotonicSeconds() + 10), HostStopped);
    EXPECT_THROW(port.pump(), HostStopped);
    EXPECT_THROW(host().pollInput(), HostStopped);
}

}  // namespace
}  // namespace dovrin
