// Hands the picture to the host whenever it changed: the display's frame serial, or the
// pointer's position or visibility. The main loop offers a frame after every pass, and the
// clock before every wait, so a picture drawn inside a long operation is shown too.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/display_device.h"
#include "machine/host.h"
#include "machine/input_port.h"
#include "machine/mouse_driver.h"

namespace dovrin {

class FramePresenter : public WaitObserver {
public:
    FramePresenter(Host& host, DisplayDevice& display, MouseDriver& mouse, InputPort& port)
        : host_(host),
          display_(display),
          mouse_(mouse),
          port_(port),
          frameIntervalSeconds_(host.frameIntervalSeconds()) {}

    // Offers the frame when the picture or the pointer changed since the last offer, and the
    // host's frame interval has passed (a held-back change goes out in a later pass or before
    // the next wait).
    // A script that has waited for the retrace lately draws its pictures between retraces:
    // its changes are offered at the retrace (and before a wait) alone, never half-drawn.
    void offerFrame() {
        if (unchanged()) {
            return;
        }
        if (frameIntervalSeconds_ > 0) {
            const double now = port_.monotonicSeconds();
            if (now < nextOfferSeconds_ || now < retracePacedUntilSeconds_) {
                return;
            }
            nextOfferSeconds_ = now + frameIntervalSeconds_;
        }
        offer();
    }

    void beforeWait() override {
        if (!unchanged()) {
            offer();
        }
    }

    void atRetrace() override {
        if (frameIntervalSeconds_ > 0) {
            retracePacedUntilSeconds_ = port_.stampSeconds() + kRetracePacedSeconds;
        }
        beforeWait();
    }

    // Whether the picture or the pointer changed since the last offer.
    bool changed() const { return !unchanged(); }

    // How many frames were offered since the start.
    uint64_t framesOffered() const { return framesOffered_; }

private:
    bool unchanged() const {
        return anyOffered_ && display_.frameSerial() == offeredSerial_ &&
               mouse_.visible() == offeredVisible_ && port_.mouseX() == offeredX_ &&
               port_.mouseY() == offeredY_;
    }
    void offer();

    Host& host_;
    DisplayDevice& display_;
    MouseDriver& mouse_;
    InputPort& port_;
    bool anyOffered_ = false;
    uint64_t offeredSerial_ = 0;
    bool offeredVisible_ = false;
    int16_t offeredX_ = 0;
    int16_t offeredY_ = 0;
    uint64_t framesOffered_ = 0;
    double frameIntervalSeconds_;  // the host's; 0 offers every change at once
    double nextOfferSeconds_ = 0;  // monotonic time before which a change is held back
    // How long after a retrace wait the pass's own offers stay held back.
    static constexpr double kRetracePacedSeconds = 0.25;
    double retracePacedUntilSeconds_ = 0;
};

}  // namespace dovrin
