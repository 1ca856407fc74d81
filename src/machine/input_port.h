// The PC's input hardware: the keyboard's type-ahead buffer and the mouse's position and
// buttons, filled from the host's input events whenever a device polls. A button change that
// no read of the mouse state has seen yet keeps the mouse events after it back, so that each
// press and each release is seen by a read of its own.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/host_link.h"

namespace dovrin {

class InputPort {
public:
    static constexpr int kTypeAheadCapacity = 15;  // keys the BIOS buffer holds; more are dropped
    // Mouse events kept back behind a button change not yet seen; past it the oldest are
    // applied together, as the hardware would have.
    static constexpr std::size_t kMouseBacklogCapacity = 64;

    explicit InputPort(HostLink& host) : host_(host), quiet_(host.quietClock()) {}

    // Moves every pending host event into the buffer and the mouse state. While the quiet
    // clock says nothing can arrive, the poll only adds its cost to that clock, exactly as
    // the host's own poll would, and makes no virtual call.
    void pump() {
        if (!pollQuietly()) {
            pumpHost();
        }
    }

    // The host's monotonic time, through the quiet clock while nothing can happen.
    double monotonicSeconds() {
        return pollQuietly() ? quiet_.nowSeconds : host_.monotonicSeconds();
    }

    // The quiet clock, or nullptr when the host publishes no quiet terms: for runs of polls
    // that add their cost to it directly while nothing can arrive (see HostLink).
    QuietClock* quietClock() { return host_.hostPublishesTerms() ? &quiet_ : nullptr; }

    bool keyPending() const { return !typeAhead_.empty(); }

    // Keys held back: while holding, a typed key waits outside the type-ahead buffer, with the
    // time it came, until the shell hands it over (the main loop keeps a key for the moment
    // its script reads keys). Escape and Tab are never held: they hand the held keys over
    // first and then enter the buffer themselves, so keys keep their order. Turning the hold
    // off hands every held key over.
    void holdKeys(bool hold) {
        if (!hold) {
            releaseHeldKeys(heldKeys_.size());
        }
        holding_ = hold;
    }
    bool holdingKeys() const { return holding_; }
    bool keyHeld() const { return !heldKeys_.empty(); }
    // The time the oldest held key came; call only when keyHeld().
    double oldestHeldSeconds() const { return heldKeys_.front().arrivedSeconds; }
    // Moves up to `count` of the oldest held keys into the type-ahead buffer.
    void releaseHeldKeys(std::size_t count);
    // Moves the keys held since `seconds` or longer into the type-ahead buffer.
    void releaseKeysHeldSince(double seconds) {
        while (!heldKeys_.empty() && heldKeys_.front().arrivedSeconds <= seconds) {
            releaseHeldKeys(1);
        }
    }
    // The host's time for a stamp or a test of the held keys, without the cost of a poll
    // on a virtual clock.
    double stampSeconds() {
        return host_.hostPublishesTerms() ? quiet_.nowSeconds : host_.monotonicSeconds();
    }
    // Takes the oldest buffered key; call only when keyPending().
    KeyStroke takeKey();

    int16_t mouseX() const { return mouseX_; }
    int16_t mouseY() const { return mouseY_; }
    uint16_t mouseButtons() const { return mouseButtons_; }  // bit 0 left, bit 1 right
    // The buttons pressed since the last call, even those released again meanwhile, as the
    // driver's press counters keep them; clears them.
    uint16_t takeButtonPresses() {
        const uint16_t presses = buttonPresses_;
        buttonPresses_ = 0;
        // An unseen press is seen here; an unseen release still waits for a read.
        if (unseenPress_) {
            buttonUnseen_ = false;
        }
        return presses;
    }
    // A read of the mouse state (the driver's function 3) begins: unless a button change is
    // still unseen, the mouse events kept back are applied up to and including the next
    // button change, which this read then shows; after it that change counts as seen.
    void readMouse() {
        if (!buttonUnseen_) {
            advanceMouseBacklog();
        }
        buttonUnseen_ = false;
    }
    // A button change or mouse events wait for the reads to come: the next pass has work.
    bool mouseWaiting() const { return buttonUnseen_ || !mouseBacklog_.empty(); }

    HostLink& host() { return host_; }

private:
    // One poll on the quiet clock; false when the host must be asked.
    bool pollQuietly() { return quiet_.pollQuietly(); }
    void pumpHost();
    void apply(const InputEvent& event);
    // A move or a button change, applied to the mouse state now.
    void applyMouse(const InputEvent& event);
    // Keeps a mouse event back behind the unseen button change; a move after a move replaces
    // it.
    void keepMouseEvent(const InputEvent& event);
    // Applies the kept events up to and including the next button change, or all of them.
    void advanceMouseBacklog();
    // Puts a key into the type-ahead buffer, or drops it when the buffer is full.
    void bufferKey(const KeyStroke& key);

    HostLink& host_;
    QuietClock& quiet_;  // the link's
    std::deque<KeyStroke> typeAhead_;
    struct HeldKey {
        KeyStroke key;
        double arrivedSeconds = 0;
    };
    std::deque<HeldKey> heldKeys_;  // with typeAhead_, at most kTypeAheadCapacity
    bool holding_ = false;
    int16_t mouseX_ = 0;
    int16_t mouseY_ = 0;
    uint16_t mouseButtons_ = 0;
    uint16_t buttonPresses_ = 0;           // buttons pressed since takeButtonPresses
    bool buttonUnseen_ = false;            // a button changed since the last read of the mouse
    bool unseenPress_ = false;             // that change, if any, was a press
    std::deque<InputEvent> mouseBacklog_;  // at most kMouseBacklogCapacity
};

// While it lives, the keys that the input port held back are handed over and new keys go
// straight into the buffer: for the waits inside the shell's own sequences, which read keys
// themselves or leave them to the next pass.
class KeysAtOnce {
public:
    explicit KeysAtOnce(InputPort& port) : port_(port), held_(port.holdingKeys()) {
        port_.holdKeys(false);
    }
    ~KeysAtOnce() { port_.holdKeys(held_); }
    KeysAtOnce(const KeysAtOnce&) = delete;
    KeysAtOnce& operator=(const KeysAtOnce&) = delete;

private:
    InputPort& port_;
    bool held_;
};

}  // namespace dovrin
