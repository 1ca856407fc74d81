// Placeholder implementation; replaced by the real one.
#include "host/headless/headless_host.h"

namespace dovrin {

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(options) {}
double HeadlessHost::monotonicSeconds() { return now_ += options_.pollCostSeconds; }
void HeadlessHost::waitUntil(double deadlineSeconds) {
    if (deadlineSeconds > now_) {
        now_ = deadlineSeconds;
    }
}
std::optional<InputEvent> HeadlessHost::pollInput() { return {}; }
void HeadlessHost::presentFrame(const FrameView&) {}
void HeadlessHost::playTone(const ToneEvent& tone) { tones_.push_back(tone); }
void HeadlessHost::scheduleKey(double, KeyStroke) {}
void HeadlessHost::scheduleMouseMove(double, int16_t, int16_t) {}
void HeadlessHost::scheduleButton(double, MouseButton, bool) {}
void HeadlessHost::scheduleAction(double, std::function<void()>) {}
void HeadlessHost::setEndOfTimeline(double atSeconds) { endOfTimeline_ = atSeconds; }
void HeadlessHost::advanceTo(double seconds) { now_ = seconds; }
void HeadlessHost::runDueActions() {}

}  // namespace dovrin
