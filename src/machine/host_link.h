// The emulated PC's one way to its host. Every device calls the host through this link, which
// keeps the quiet clock (the host's time and quiet terms, as the host last published them):
// polls that the terms let pass add their cost to it without a call, and before the next call
// the host is told how far they went; after each call the link takes the host's terms anew.
#pragma once

#include <optional>
#include <type_traits>

#include "machine/host.h"
#include "machine/quiet_clock.h"

namespace dovrin {

class HostLink final : public Host {
public:
    // Every poll asks the host until its first call has returned.
    explicit HostLink(Host& host) : host_(host), hasTerms_(host.quietTerms().has_value()) {
        takeTerms();
        quiet_.askHost();
    }
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    // The clock that quiet polls move, for a host that publishes quiet terms; with a host
    // that publishes none, every poll and every reading of the time asks the host.
    QuietClock& quietClock() { return quiet_; }
    bool hostPublishesTerms() const { return hasTerms_; }

    // Brings the host's time to the quiet clock's, when quiet polls moved it since the host
    // last published it: before every call, before the host's watcher hears of a statement,
    // and at the end of a run, so the host's own clock is right whenever its code runs.
    void catchUp() {
        if (hasTerms_ && quiet_.nowSeconds != hostSeconds_) {
            host_.passedQuietly(quiet_.nowSeconds);
            hostSeconds_ = quiet_.nowSeconds;
        }
    }
    // At the start of a run, after code outside the shell may have changed the host (its
    // schedule, say): the host's terms are taken anew.
    void resume() {
        catchUp();
        takeTerms();
    }
    // After a call ended in HostStopped: the quiet clock takes the host's time again, and
    // every poll goes on asking the host, which stops the run again. (A call that throws
    // leaves the quiet clock asking the host, since it takes terms only from a call that
    // returns.)
    void takeTimeAfterStop() {
        takeTerms();
        quiet_.askHost();
    }

    double monotonicSeconds() override {
        return through([this] { return host_.monotonicSeconds(); });
    }
    double startTimeOfDaySeconds() const override { return host_.startTimeOfDaySeconds(); }
    void waitUntil(double deadlineSeconds) override {
        through([this, deadlineSeconds] { host_.waitUntil(deadlineSeconds); });
    }
    std::optional<InputEvent> pollInput() override {
        return through([this] { return host_.pollInput(); });
    }
    bool mousePresent() const override { return host_.mousePresent(); }
    void presentFrame(const FrameView& frame) override {
        through([this, &frame] { host_.presentFrame(frame); });
    }
    double frameIntervalSeconds() const override { return host_.frameIntervalSeconds(); }
    void playTone(const ToneEvent& tone) override {
        through([this, &tone] { host_.playTone(tone); });
    }
    void stopTones(double fromSeconds) override {
        through([this, fromSeconds] { host_.stopTones(fromSeconds); });
    }
    ProgramOutcome runProgram(const ProgramRequest& request) override {
        return through([this, &request] { return host_.runProgram(request); });
    }
    void showMessage(std::string_view line) override {
        through([this, line] { host_.showMessage(line); });
    }
    void reportScriptMessage(const ScriptMessage& message) override {
        through([this, &message] { host_.reportScriptMessage(message); });
    }
    void keyDropped(const KeyStroke& key) override {
        through([this, &key] { host_.keyDropped(key); });
    }
    // The link publishes no terms of its own: the devices read its quiet clock directly.

private:
    // One call of the host: caught up before it, and its terms taken after it returns; until
    // then every poll asks the host, so a call that throws leaves it so.
    template <typename Call>
    std::invoke_result_t<Call> through(Call call) {
        catchUp();
        quiet_.askHost();
        if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
            call();
            takeTerms();
        } else {
            auto result = call();
            takeTerms();
            return result;
        }
    }
    void takeTerms() {
        if (!hasTerms_) {
            return;
        }
        if (const std::optional<QuietTerms> terms = host_.quietTerms()) {
            quiet_.take(*terms);
            hostSeconds_ = terms->nowSeconds;
        }
    }

    Host& host_;
    const bool hasTerms_;  // the host publishes quiet terms
    QuietClock quiet_;
    double hostSeconds_ = 0;  // the host's time as it last published it
};

}  // namespace dovrin
