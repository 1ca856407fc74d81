// The headless host: a virtual clock that starts at a given time of day, advances by a small
// fixed cost on every poll and jumps straight to the end of any wait (or to the next
// scheduled input, if that comes first); scheduled keys, mouse moves and buttons; the tones
// the speaker sounded. The same schedule gives the same run, bit for bit.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/program_runner.h"
#include "machine/host.h"

namespace dovrin {

// What happens to a scheduled key that finds the type-ahead buffer full: dropped (as a PC
// drops a key typed too fast, reported on standard error), or held back, together with every
// input behind it, until the buffer has taken it (for text typed by a timeline). A key that
// falls due while held-back keys wait is held back with them.
enum class KeyPacing { DropWhenFull, WaitForRoom };

// One scheduled input event or action.
struct ScheduledItem {
    std::optional<InputEvent> event;
    std::function<void()> action;
    KeyPacing pacing = KeyPacing::DropWhenFull;
};

// Input and actions handed to the host as its clock comes to them (a timeline), so that only
// what is due is held. At the same time they come before what was scheduled on the host.
class ScheduleFeed {
public:
    virtual ~ScheduleFeed() = default;
    // The time of the next item, not before the one before; infinity when none is left.
    virtual double nextSeconds() const = 0;
    virtual ScheduledItem take() = 0;
};

struct HeadlessOptions {
    double startTimeOfDaySeconds = 43200;  // time of day at virtual second 0
    double maxSeconds = 3600;              // the run stops after this much virtual time
    bool mousePresent = true;
    double pollCostSeconds = 0.00001;  // virtual time that every poll of input or time costs
};

// A program the shell asked the host to run; with a runner, also what became of it.
struct ProgramRecord : ProgramRequest {
    bool runnerAsked = false;  // a runner was there to run it
    bool ran = false;          // it was started and came to its end
    std::optional<int> exitStatus;
    double seconds = 0;  // real time it took, while the virtual clock stood still
};

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(HeadlessOptions options = {});

    double monotonicSeconds() override;
    double startTimeOfDaySeconds() const override { return options_.startTimeOfDaySeconds; }
    void waitUntil(double deadlineSeconds) override;
    std::optional<InputEvent> pollInput() override;
    bool mousePresent() const override { return options_.mousePresent; }
    // The virtual clock, its poll cost and the time before which polls need not ask the host
    // (the next scheduled item or check while no event is pending and the run goes on, else
    // at once); the shell's polls that keep to them move the clock when passedQuietly says.
    std::optional<QuietTerms> quietTerms() const override { return clock_; }
    void passedQuietly(double nowSeconds) override {
        clock_.nowSeconds = std::max(clock_.nowSeconds, nowSeconds);
    }
    void presentFrame(const FrameView& frame) override;
    void playTone(const ToneEvent& tone) override;
    void stopTones(double fromSeconds) override;
    // Programs are recorded and, without a runner, not run, so a run stays the same on every
    // machine. With a runner the host waits for the program's end in real time while the
    // virtual clock stands still.
    ProgramOutcome runProgram(const ProgramRequest& request) override;
    void setProgramRunner(RunnerChoice choice) { runner_.emplace(std::move(choice)); }
    // Both kinds of message go to standard error (unless told not to) and are kept.
    void showMessage(std::string_view line) override;
    void reportScriptMessage(const ScriptMessage& message) override;
    // A key the full type-ahead buffer dropped is reported on standard error and counted.
    void keyDropped(const KeyStroke& key) override;

    // Input and actions at virtual seconds; events at the same time keep their order.
    // Times already passed are delivered at the next call.
    void scheduleKey(double atSeconds, KeyStroke key, KeyPacing pacing = KeyPacing::DropWhenFull);
    void scheduleMouseMove(double atSeconds, int16_t x, int16_t y);
    void scheduleButton(double atSeconds, MouseButton button, bool down);
    // An action (a dump, say) that runs once the virtual clock reaches the time, with now()
    // at that time. An action must not call the host's Host functions.
    void scheduleAction(double atSeconds, std::function<void()> action);
    // The source of the timeline's input, read as the clock comes to it.
    void setFeed(std::unique_ptr<ScheduleFeed> feed);
    // The run stops (HostStopped) once the virtual clock passes this time.
    void setEndOfTimeline(double atSeconds);
    std::optional<double> endOfTimeline() const { return endOfTimeline_; }

    // The virtual clock without the poll cost, as the shell left it at its last call of the
    // host or the end of its run.
    double now() const { return clock_.nowSeconds; }
    const std::vector<ToneEvent>& tones() const { return tones_; }
    const std::vector<ProgramRecord>& programsRun() const { return programsRun_; }
    const std::vector<ScriptMessage>& scriptMessages() const { return scriptMessages_; }
    const std::vector<std::string>& messages() const { return messages_; }
    // Whether messages are also written to standard error (they are by default).
    void setEchoMessages(bool echo) { echoMessages_ = echo; }
    // Told of every message as it arrives, with the script message behind it (nullptr for a
    // message of the shell itself); for the trace of dovrin-headless.
    using MessageListener = std::function<void(std::string_view line, const ScriptMessage*)>;
    void setMessageListener(MessageListener listener) { messageListener_ = std::move(listener); }
    int keysDropped() const { return keysDropped_; }
    // A check that can stop the run from outside (a signal, say): asked whenever the clock
    // moves through the schedule and at least every `everySeconds` of virtual time; a
    // non-empty answer stops the run there, as the time limit does, with that reason.
    void setStopCheck(std::function<std::string()> check, double everySeconds);
    // Why the run was stopped; empty while it goes on.
    const std::string& stopReason() const { return stopReason_; }

private:
    using Scheduled = ScheduledItem;
    struct Pending {
        InputEvent event;
        KeyPacing pacing = KeyPacing::DropWhenFull;
    };
    // A held-back key is offered again this long after the buffer refused it; in between the
    // host has nothing to deliver, so the input port's poll ends.
    static constexpr double kHeldKeyRetrySeconds = 0.01;
    // Whether the first pending event waits for room in the type-ahead buffer.
    bool pendingHeldBack() const {
        return heldBackAt_ && clock_.nowSeconds < *heldBackAt_ + kHeldKeyRetrySeconds &&
               !pending_.empty();
    }

    enum class StopAt { Target, FirstInput };
    // One poll's cost on the clock, delivering what falls due.
    void poll();
    // Moves the clock to `seconds`, delivering what falls due on the way; with
    // StopAt::FirstInput it stops early at the first input event. Throws HostStopped when the
    // clock would pass the end of the timeline or the time limit.
    void advanceTo(double seconds, StopAt stopAt = StopAt::Target);
    // Delivers one item that fell due: queues its event, or runs its action and stops the run
    // when a stop was asked meanwhile. An event with StopAt::FirstInput moves target to now.
    void deliver(Scheduled& item, StopAt stopAt, double& target);
    // Waits for the started program to end within `allowed` real seconds, asking the stop
    // check meanwhile, and stops the program when it has not ended.
    void awaitProgram(double allowed);
    void schedule(double atSeconds, Scheduled item);
    // The earlier of the end of the timeline and the time limit.
    double stopTime() const;
    // Recomputes nextDue_ after the schedule or the end changed, and the quiet time.
    void updateNextDue();
    // Recomputes the quiet time after nextDue_, the pending events or the stop changed.
    void updateQuietTime();
    [[noreturn]] void stop();

    static constexpr double kNever = std::numeric_limits<double>::infinity();

    HeadlessOptions options_;
    // The virtual clock and its poll cost; polls that stay before the quiet time only add
    // their cost: nextDue_ or the next stop check while no event is pending and the run goes
    // on, else at once.
    QuietTerms clock_;
    std::optional<double> endOfTimeline_;
    std::multimap<double, Scheduled> schedule_;
    std::unique_ptr<ScheduleFeed> feed_;
    std::deque<Pending> pending_;         // due events not yet taken by pollInput
    std::optional<Pending> lastOffered_;  // the event pollInput returned last
    std::optional<double> heldBackAt_;    // when a held-back key was last offered
    std::vector<ToneEvent> tones_;
    std::vector<ProgramRecord> programsRun_;
    std::optional<ProgramRunner> runner_;
    std::vector<ScriptMessage> scriptMessages_;
    std::vector<std::string> messages_;
    bool echoMessages_ = true;
    int keysDropped_ = 0;
    MessageListener messageListener_;
    // The earliest time at which anything happens: the first scheduled or fed item or the stop.
    // Polls that stay before it only add their cost.
    double nextDue_ = 0;
    std::string stopReason_;
    std::function<std::string()> stopCheck_;
    double stopCheckSeconds_ = 0;
    double nextStopCheck_ = kNever;
};

}  // namespace dovrin
