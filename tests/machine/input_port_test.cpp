// The devices' polls through the headless host's quiet clock: the same virtual times, keys,
// mouse states and stops as when every poll goes through the host's own calls.
#include "machine/input_port.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Passes every call on to a headless host but publishes no quiet clock, so the devices ask
// the host on every poll: the reference for what the quiet clock must not change.
class AskEveryTimeHost : public Host {
public:
    explicit AskEveryTimeHost(HeadlessHost& inner) : inner_(inner) {}
    double monotonicSeconds() override { return inner_.monotonicSeconds(); }
    double startTimeOfDaySeconds() const override { return inner_.startTimeOfDaySeconds(); }
    void waitUntil(double deadlineSeconds) override { inner_.waitUntil(deadlineSeconds); }
    std::optional<InputEvent> pollInput() override { return inner_.pollInput(); }
    bool mousePresent() const override { return inner_.mousePresent(); }
    void presentFrame(const FrameView& frame) override { inner_.presentFrame(frame); }
    void playTone(const ToneEvent& tone) override { inner_.playTone(tone); }
    void stopTones(double fromSeconds) override { inner_.stopTones(fromSeconds); }
    ProgramOutcome runProgram(const ProgramRequest& request) override {
        return inner_.runProgram(request);
    }
    void showMessage(std::string_view line) override { inner_.showMessage(line); }
    void reportScriptMessage(const ScriptMessage& message) override {
        inner_.reportScriptMessage(message);
    }

private:
    HeadlessHost& inner_;
};

struct Devices {
    explicit Devices(Host& host)
        : link(host), port(link), keyboard(port), clock(port), mouse(port) {}
    HostLink link;
    InputPort port;
    Keyboard keyboard;
    Clock clock;
    MouseDriver mouse;
};

void scheduleInput(HeadlessHost& host) {
    host.scheduleMouseMove(0.0105, 12, 34);
    host.scheduleKey(0.02, asciiKey('a'));
    host.scheduleKey(0.02, extendedKey(72));
    host.scheduleButton(0.03, MouseButton::Left, true);
    // Input scheduled from inside the run, for a time already passed, comes at the next poll.
    host.scheduleAction(0.04, [&host] { host.scheduleKey(0.01, asciiKey('b')); });
    host.scheduleButton(0.05, MouseButton::Left, false);
    host.scheduleKey(0.07, asciiKey('c'));
    host.setEndOfTimeline(0.1);
}

// Polls like the main loop, with a clock read and a short sleep now and then, until the run
// stops; one line per poll with the virtual time to the last bit, as the host's clock shows
// it once the devices have caught it up.
std::vector<std::string> trace(HeadlessHost& host, Host& polled) {
    Devices devices(polled);
    const auto now = [&] {
        devices.link.catchUp();
        return host.now();
    };
    std::vector<std::string> lines;
    try {
        for (int pass = 0;; ++pass) {
            std::ostringstream line;
            line << std::setprecision(17);
            MouseStatus mouse = devices.mouse.mouseState();
            line << now() << " mouse " << mouse.x << ',' << mouse.y << ',' << mouse.buttons;
            std::string key;
            devices.keyboard.pollKey(key);
            line << " key " << key.size() << (key.empty() ? ' ' : key.back());
            if (pass % 7 == 0) {
                line << " time " << devices.clock.secondsSinceMidnight();
            }
            if (pass % 50 == 0) {
                devices.clock.sleepSeconds(0.003);
            }
            line << " now " << now();
            lines.push_back(line.str());
        }
    } catch (const HostStopped& stopped) {
        lines.push_back(stopped.what());
    }
    // A stopped run stops again on every later poll, however it is made.
    EXPECT_THROW(devices.port.pump(), HostStopped);
    EXPECT_THROW(devices.keyboard.pollKey(), HostStopped);
    EXPECT_THROW(devices.clock.secondsSinceMidnight(), HostStopped);
    return lines;
}

TEST(InputPort, QuietPollsGiveTheSameRunAsAskingTheHostEveryTime) {
    HeadlessOptions options;
    options.pollCostSeconds = 0.0001;
    HeadlessHost quietHost(options);
    HeadlessHost askedHost(options);
    scheduleInput(quietHost);
    scheduleInput(askedHost);
    AskEveryTimeHost asked(askedHost);
    ASSERT_TRUE(quietHost.quietTerms().has_value());

    const std::vector<std::string> quiet = trace(quietHost, quietHost);
    const std::vector<std::string> reference = trace(askedHost, asked);
    EXPECT_EQ(quiet, reference);
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(quiet.back(), "end of timeline");

    std::string keys;
    for (const std::string& line : quiet) {
        std::size_t at = line.find(" key ");
        if (at != std::string::npos && line[at + 5] != '0') {
            keys += line[at + 6];
        }
    }
    EXPECT_EQ(keys, "aHbc");
}

TEST(InputPort, TheHostsNextCallFindsItsClockWhereTheQuietPollsLeftIt) {
    HeadlessOptions options;
    options.pollCostSeconds = 0.0001;
    HeadlessHost host(options);
    host.setEchoMessages(false);
    host.scheduleKey(1, asciiKey('a'));
    std::vector<double> heardAt;
    host.setMessageListener(
        [&](std::string_view, const ScriptMessage*) { heardAt.push_back(host.now()); });
    Devices devices(host);
    for (int poll = 0; poll < 100; ++poll) {
        devices.port.pump();
    }
    const double reached = devices.port.stampSeconds();
    EXPECT_NEAR(reached, 0.01, 1e-9);
    devices.link.showMessage("a message");
    ASSERT_EQ(heardAt.size(), 1U);
    EXPECT_EQ(heardAt[0], reached);
    EXPECT_EQ(devices.port.stampSeconds(), reached);
}

TEST(InputPort, AWaitForNothingStopsEveryLaterPoll) {
    HeadlessOptions options;
    options.maxSeconds = std::numeric_limits<double>::infinity();
    HeadlessHost host(options);
    Devices devices(host);
    EXPECT_THROW(devices.clock.sleepSeconds(0), HostStopped);
    EXPECT_EQ(host.stopReason(), "nothing left to wait for");
    EXPECT_THROW(devices.mouse.mouseState(), HostStopped);
    EXPECT_THROW(devices.clock.secondsSinceMidnight(), HostStopped);
    EXPECT_THROW(host.pollInput(), HostStopped);
}

}  // namespace
}  // namespace dovrin::test
