// The operations on the shared values, each followed by the check that the focus, the window
// count and the current script agree.
#include "machine/shared_values.h"

#include <cassert>

#include "machine/clock.h"

namespace dovrin {

void SharedValues::focusWindow(int16_t position, int16_t owner) {
    focusedWindow_ = position;
    currentScript_ = owner;
    checkAgreement();
}

void SharedValues::focusDesktop() {
    focusedWindow_ = 0;
    currentScript_ = 0;
    checkAgreement();
}

void SharedValues::moveFocus(int16_t position) {
    focusedWindow_ = position;
    checkAgreement();
}

void SharedValues::windowOpened(int16_t position) {
    windowCount_ = static_cast<int16_t>(windowCount_ + 1);
    focusedWindow_ = position;
    checkAgreement();
}

void SharedValues::windowClosed() {
    windowCount_ = static_cast<int16_t>(windowCount_ - 1);
    focusedWindow_ = static_cast<int16_t>(focusedWindow_ - 1);
    checkAgreement();
}

void SharedValues::restoreWindows(int16_t count, int16_t focus) {
    windowCount_ = count;
    focusedWindow_ = focus;
    checkAgreement();
}

void SharedValues::showFullScreen(bool shown) {
    fullScreenActive_ = shown ? 1 : 0;
    checkAgreement();
}

void SharedValues::makeScriptCurrent(int16_t slot) {
    currentScript_ = slot;
    checkAgreement();
}

void SharedValues::lowerCurrentScript() {
    currentScript_ = static_cast<int16_t>(currentScript_ - 1);
    checkAgreement();
}

void SharedValues::noteActivity(Clock& clock) {
    idleClock_ = clock.secondsSinceMidnight();
}

void SharedValues::configureScreensaver(int16_t enabled, int16_t idleSeconds) {
    screensaverEnabled_ = enabled;
    idleSeconds_ = idleSeconds;
}

void SharedValues::checkAgreement() const {
    assert(windowCount_ >= 0 && windowCount_ <= kWindowPositions);
    assert(focusedWindow_ >= 0 && focusedWindow_ <= windowCount_);
    assert(currentScript_ >= 0 && currentScript_ <= kScriptSlots);
    assert(fullScreenActive_ == 0 || (fullScreenActive_ == 1 && focusedWindow_ >= 1));
}

}  // namespace dovrin
