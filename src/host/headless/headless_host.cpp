// The virtual clock and the schedule of the headless host.
#include "host/headless/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <utility>

namespace dovrin {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// While a program of the desk runs, the stop check is asked at most this often.
constexpr double kLeastProgramStopCheckSeconds = 0.05;

// Seconds as a message gives them: "2", "1.5".
std::string formatSeconds(double seconds) {
    std::ostringstream text;
    text.precision(3);
    text << seconds;
    return text.str();
}

}  // namespace

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(options) {
    clock_.pollCostSeconds = options_.pollCostSeconds;
    updateNextDue();
}

double HeadlessHost::monotonicSeconds() {
    poll();
    return clock_.nowSeconds;
}

std::optional<InputEvent> HeadlessHost::pollInput() {
    poll();
    if (pending_.empty() || pendingHeldBack()) {
        return std::nullopt;
    }
    heldBackAt_.reset();
    lastOffered_ = pending_.front();
    pending_.pop_front();
    if (pending_.empty()) {
        updateQuietTime();
    }
    return lastOffered_->event;
}

void HeadlessHost::poll() {
    // The test of the quiet terms, which the shell's polls make too; past the quiet time (and
    // always once the run is stopped, so it stops again) the clock moves through the schedule.
    if (!clock_.pollQuietly()) {
        advanceTo(clock_.nowSeconds + clock_.pollCostSeconds);
    }
}

void HeadlessHost::waitUntil(double deadlineSeconds) {
    if (!stopReason_.empty()) {
        stop();
    }
    if (!pending_.empty() && !pendingHeldBack()) {
        return;
    }
    // A wait for ever with nothing to come would never end; the stop time ends it instead,
    // or, without one, the wait itself stops the run.
    if (deadlineSeconds > clock_.nowSeconds) {
        advanceTo(deadlineSeconds, StopAt::FirstInput);
    }
}

void HeadlessHost::presentFrame(const FrameView&) {}

void HeadlessHost::playTone(const ToneEvent& tone) {
    tones_.push_back(tone);
}

void HeadlessHost::stopTones(double fromSeconds) {
    std::erase_if(
        tones_, [fromSeconds](const ToneEvent& tone) { return tone.startSeconds >= fromSeconds; });
    for (ToneEvent& tone : tones_) {
        tone.durationSeconds = std::min(tone.durationSeconds, fromSeconds - tone.startSeconds);
    }
}

ProgramOutcome HeadlessHost::runProgram(const ProgramRequest& request) {
    ProgramRecord record;
    static_cast<ProgramRequest&>(record) = request;
    if (!runner_) {
        programsRun_.push_back(record);
        return ProgramOutcome::Ran;
    }
    // The real wait is bounded as the virtual run is, so a program that waits for a key no
    // one can press still ends: by the run's time limit, or by the virtual time the timeline
    // has left, whichever is less; the stop check is asked meanwhile as often as the clock
    // asks it, in real seconds, and a stop ends the program and then the run.
    double allowed = options_.maxSeconds;
    if (endOfTimeline_) {
        allowed = std::min(allowed, std::max(0.0, *endOfTimeline_ - clock_.nowSeconds));
    }
    if (runner_->start(request)) {
        awaitProgram(allowed);
    }
    ProgramResult result = runner_->finish();
    if (result.ran && result.seconds >= allowed) {
        result.failure = "dovrin: " + request.dosName + " was ended after " +
                         (allowed < options_.maxSeconds
                              ? formatSeconds(allowed) + " s, at the end of the timeline"
                              : std::to_string(static_cast<long long>(options_.maxSeconds)) +
                                    " s (the run's --max-time)");
    }
    record.runnerAsked = true;
    record.ran = result.ran;
    record.exitStatus = result.exitStatus;
    record.seconds = result.seconds;
    programsRun_.push_back(record);
    if (!result.failure.empty()) {
        showMessage(result.failure);
    }
    if (!stopReason_.empty()) {
        stop();
    }
    return result.ran ? ProgramOutcome::Ran : ProgramOutcome::CouldNotStart;
}

void HeadlessHost::awaitProgram(double allowed) {
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    for (;;) {
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double left = allowed - waited;
        if (left <= 0) {
            break;
        }
        const double slice = std::max(stopCheckSeconds_, kLeastProgramStopCheckSeconds);
        ended = runner_->waitForEnd(stopCheck_ ? std::min(left, slice) : left);
        if (ended) {
            break;
        }
        if (stopCheck_ && stopReason_.empty()) {
            stopReason_ = stopCheck_();
        }
        if (!stopReason_.empty()) {
            break;
        }
    }
    if (!ended) {
        runner_->stop();
    }
}

void HeadlessHost::showMessage(std::string_view line) {
    messages_.emplace_back(line);
    if (echoMessages_) {
        std::cerr << line << '\n';
    }
    if (messageListener_) {
        messageListener_(line, nullptr);
    }
}

void HeadlessHost::reportScriptMessage(const ScriptMessage& message) {
    scriptMessages_.push_back(message);
    if (echoMessages_) {
        std::cerr << scriptMessageLine(message) << '\n';
    }
    if (messageListener_) {
        messageListener_(scriptMessageLine(message), &message);
    }
}

void HeadlessHost::keyDropped(const KeyStroke& key) {
    if (lastOffered_ && lastOffered_->pacing == KeyPacing::WaitForRoom &&
        lastOffered_->event.kind == InputKind::Key) {
        // Offered again, before everything that came after it, once time has passed; the
        // keys behind it wait with it.
        for (Pending& later : pending_) {
            if (later.event.kind == InputKind::Key) {
                later.pacing = KeyPacing::WaitForRoom;
            }
        }
        pending_.push_front(*lastOffered_);
        lastOffered_.reset();
        heldBackAt_ = clock_.nowSeconds;
        updateQuietTime();
        return;
    }
    ++keysDropped_;
    std::cerr << "dovrin-headless: at " << clock_.nowSeconds
              << " s the type-ahead buffer was full; "
              << (key.code != 0 ? "key " + std::to_string(key.code)
                                : "extended key " + std::to_string(key.scanCode))
              << " was dropped\n";
}

void HeadlessHost::scheduleKey(double atSeconds, KeyStroke key, KeyPacing pacing) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.key = key;
    schedule(atSeconds, Scheduled{event, {}, pacing});
}

void HeadlessHost::scheduleMouseMove(double atSeconds, int16_t x, int16_t y) {
    InputEvent event;
    event.kind = InputKind::MouseMove;
    event.x = x;
    event.y = y;
    schedule(atSeconds, Scheduled{event, {}});
}

void HeadlessHost::scheduleButton(double atSeconds, MouseButton button, bool down) {
    InputEvent event;
    event.kind = down ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
    event.button = button;
    schedule(atSeconds, Scheduled{event, {}});
}

void HeadlessHost::scheduleAction(double atSeconds, std::function<void()> action) {
    schedule(atSeconds, Scheduled{std::nullopt, std::move(action)});
}

void HeadlessHost::setEndOfTimeline(double atSeconds) {
    endOfTimeline_ = atSeconds;
    updateNextDue();
}

void HeadlessHost::setFeed(std::unique_ptr<ScheduleFeed> feed) {
    feed_ = std::move(feed);
    updateNextDue();
}

void HeadlessHost::schedule(double atSeconds, Scheduled item) {
    // A multimap keeps items of equal time in insertion order.
    schedule_.emplace(atSeconds, std::move(item));
    updateNextDue();
}

double HeadlessHost::stopTime() const {
    double limit = options_.maxSeconds;
    if (endOfTimeline_) {
        limit = std::min(limit, *endOfTimeline_);
    }
    return limit;
}

void HeadlessHost::updateNextDue() {
    // NOLINTNEXTLINE(bugprone-narrowing-conversions): clang-tidy 14 takes infinity for a narrowing.
    double next = schedule_.empty() ? kInfinity : schedule_.begin()->first;
    if (feed_) {
        next = std::min(next, feed_->nextSeconds());
    }
    // Strictly after the stop time the run ends; nextDue_ only needs to be no later than it.
    nextDue_ = std::min(next, stopTime());
    updateQuietTime();
}

void HeadlessHost::updateQuietTime() {
    // A pending event must be taken through pollInput, and a stopped run must stop again on
    // every call, so both end the quiet time at once.
    clock_.quietUntilSeconds =
        pending_.empty() && stopReason_.empty() ? std::min(nextDue_, nextStopCheck_) : -kInfinity;
}

void HeadlessHost::setStopCheck(std::function<std::string()> check, double everySeconds) {
    stopCheck_ = std::move(check);
    stopCheckSeconds_ = everySeconds;
    nextStopCheck_ = clock_.nowSeconds + everySeconds;
    updateQuietTime();
}

void HeadlessHost::advanceTo(double seconds, StopAt stopAt) {
    if (stopCheck_ && stopReason_.empty()) {
        nextStopCheck_ = clock_.nowSeconds + stopCheckSeconds_;
        stopReason_ = stopCheck_();
        updateQuietTime();
    }
    if (!stopReason_.empty()) {
        stop();
    }
    double limit = stopTime();
    double target = seconds;
    for (;;) {
        // The feed's next item, or the schedule's first; the feed's first at the same time.
        const double fedAt = feed_ ? feed_->nextSeconds() : kInfinity;
        // NOLINTNEXTLINE(bugprone-narrowing-conversions): as in updateNextDue.
        const double scheduledAt = schedule_.empty() ? kInfinity : schedule_.begin()->first;
        const bool fromFeed = fedAt <= scheduledAt;
        const double at = fromFeed ? fedAt : scheduledAt;
        if (std::isinf(at) || at > target || at > limit) {
            break;
        }
        Scheduled item;
        if (fromFeed) {
            item = feed_->take();
        } else {
            item = std::move(schedule_.begin()->second);
            schedule_.erase(schedule_.begin());
        }
        clock_.nowSeconds = std::max(clock_.nowSeconds, at);
        deliver(item, stopAt, target);
    }
    updateNextDue();
    if (target > limit) {
        clock_.nowSeconds = std::max(clock_.nowSeconds, limit);
        stopReason_ = endOfTimeline_ && *endOfTimeline_ <= options_.maxSeconds ? "end of timeline"
                                                                               : "time limit";
        stop();
    }
    if (std::isinf(target)) {
        stopReason_ = "nothing left to wait for";
        stop();
    }
    clock_.nowSeconds = std::max(clock_.nowSeconds, target);
}

void HeadlessHost::deliver(Scheduled& item, StopAt stopAt, double& target) {
    if (item.event) {
        // A key behind typed keys that still wait for room is part of what was typed
        // (the Enter after a text, say) and waits with them.
        KeyPacing pacing = item.pacing;
        if (item.event->kind == InputKind::Key && heldBackAt_) {
            pacing = KeyPacing::WaitForRoom;
        }
        pending_.push_back(Pending{*item.event, pacing});
        if (stopAt == StopAt::FirstInput) {
            // Events at the same moment arrive together.
            target = clock_.nowSeconds;
        }
    } else if (item.action) {
        item.action();
        // Many dumps at one moment take real time: a stop between them ends the run there.
        if (stopCheck_ && stopReason_.empty()) {
            stopReason_ = stopCheck_();
        }
        if (!stopReason_.empty()) {
            updateNextDue();
            stop();
        }
    }
}

void HeadlessHost::stop() {
    updateQuietTime();
    throw HostStopped(stopReason_);
}

}  // namespace dovrin
