// One pass of the desktop's main loop: the mouse, one statement of the current script, the
// keyboard and what the key means, and the mouse buttons; then the frame for the host and,
// when nothing can happen before input or a deadline, the host's wait.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "desktop/screensaver.h"
#include "desktop/shell.h"
#include "machine/keys.h"

namespace dovrin {

void Shell::noteStep(Outcome step, int16_t slot, int16_t line) {
    lastStep_ = step;
    // A polling loop's round runs from one "inkey$" that found no key to the next. A round
    // of lines that only order lines (and report no fault), ending on the same "inkey$",
    // leaves everything as it found it, so the rounds after it repeat it exactly until input
    // comes or time matters.
    if (step == Outcome::Poll) {
        const PollMark mark{slot, line, scripts.faultCount()};
        repeatingPoll_ = roundControlOnly_ && mark == lastPoll_;
        lastPoll_ = mark;
        roundControlOnly_ = true;
    } else if (roundControlOnly_ && step != Outcome::Rest && !scripts.ordersLinesOnly(slot, line)) {
        roundControlOnly_ = false;
    }
}

void Shell::waitIfIdle() {
    // A statement that moves on with nothing held is followed by the next pass at once.
    if (values.programEnded() || settings.everyPass ||
        ((lastStep_ == Outcome::Advance || lastStep_ == Outcome::Stay) &&
         !machine.input.keyHeld())) {
        return;
    }
    // A key or a button is work for the next pass, and so is a key held with no script to
    // read it (the script ended in this pass), which is handed over now.
    if (!values.lastKey().empty() || values.mouseButtons() != 0 || machine.input.keyPending()) {
        return;
    }
    // Mouse events kept for the mouse's reads are work for the next passes.
    if (machine.input.mouseWaiting()) {
        return;
    }
    if (machine.input.keyHeld() && !scriptCurrent()) {
        deliverHeldKeys();
        return;
    }
    double wake = std::numeric_limits<double>::infinity();
    switch (lastStep_) {
        case Outcome::Rest:
            break;
        case Outcome::Wait:
            if (values.currentScript() < 1 || values.currentScript() > ScriptEngine::kSlots) {
                return;
            }
            wake =
                waitingPassWake(scripts.slots()[static_cast<std::size_t>(values.currentScript())]);
            break;
        case Outcome::Poll:
            // A key held for the script's "inkey$" is handed over as the loop reaches it.
            if (!repeatingPoll_ || machine.input.keyHeld()) {
                return;
            }
            wake = machine.input.stampSeconds() + kPollingIdleSeconds;
            break;
        case Outcome::Advance:
        case Outcome::Stay:
            return;
    }
    if (machine.input.keyHeld()) {
        wake = std::min(wake, machine.input.oldestHeldSeconds() + kLongestKeyHoldSeconds);
    }
    // Read without the cost of a poll, so that the passes after the wait fall where the
    // passes of a shell that never waits would.
    const double now = machine.input.stampSeconds();
    wake = std::min(wake, screensaverDeadline(now));
    if (!(wake > now)) {
        return;
    }
    ++idleWaits_;
    machine.clock.idleUntil(wake);
}

double Shell::waitingPassWake(const ScriptSlot& slot) {
    // The passes that a shell making every pass would make meanwhile are alike: each costs
    // as long as this one and reads the clock at the same point of the pass. The wait ends
    // when the first of them to read the clock at or past the deadline would begin.
    const double passSeconds = machine.input.stampSeconds() - passStartSeconds_;
    if (!(passSeconds > 0)) {
        return slot.wakeSeconds;
    }
    const double passes =
        std::max(1.0, std::ceil((slot.wakeSeconds - slot.checkedSeconds) / passSeconds));
    return passStartSeconds_ + passes * passSeconds;
}

bool Shell::scriptCurrent() const {
    return values.currentScript() >= 1 && values.currentScript() <= ScriptEngine::kSlots &&
           scripts.slots()[static_cast<std::size_t>(values.currentScript())].lineCount != 0;
}

void Shell::deliverHeldKeys() {
    InputPort& input = machine.input;
    // With no script to read them, keys are handed over at once.
    if (!scriptCurrent()) {
        input.releaseHeldKeys(kTypeAheadKeys);
        return;
    }
    // A key waits at most kLongestKeyHoldSeconds; one is handed over for the statement that
    // reads it in the next pass.
    input.releaseKeysHeldSince(input.stampSeconds() - kLongestKeyHoldSeconds);
    if (!input.keyPending() && scripts.readsKeyNext()) {
        input.releaseHeldKeys(1);
    }
}

double Shell::screensaverDeadline(double nowSeconds) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const screensaver::Watch watch = screensaverWatch();
    if (!screensaver::armed(watch)) {
        return kNever;
    }
    // The same test as the pass makes. Past midnight the estimate waits for the clock to
    // come round.
    return machine.clock
        .wakeTime(
            nowSeconds, [&](float timeOfDay) { return screensaver::idlePast(watch, timeOfDay); },
            [&](float nowOfDay) { return screensaver::secondsUntilIdle(watch, nowOfDay); })
        .value_or(nowSeconds);
}

void Shell::runMainLoop() {
    while (!values.programEnded()) {
        mainLoopPasses();
        waitIfIdle();
    }
}

void Shell::mainLoopPasses() {
    // The reference mode makes each pass in full, the polls asking the port one by one.
    if (settings.everyPass || !quietPasses()) {
        mainLoopPass();
    }
}

void Shell::mainLoopPass() {
    ++passes_;
    passStartSeconds_ = machine.input.stampSeconds();
    previousMouseX_ = values.mouseX();
    previousMouseY_ = values.mouseY();
    const MouseStatus mouse = machine.mouse.mouseState();
    values.noteMouse(mouse);

    // The line the statement runs from; a step that frees its slot ("end") is no quiet line.
    const int16_t slot = values.currentScript();
    const int16_t line = slot >= 1 && slot <= ScriptEngine::kSlots
                             ? scripts.slots()[static_cast<std::size_t>(slot)].programCounter
                             : int16_t{-1};
    noteStep(slot > 0 ? scripts.stepScript() : Outcome::Rest, slot, line);
    finishPass();
}

void Shell::finishPass() {
    // The statement "system" ends the program in the middle of the pass.
    if (values.programEnded()) {
        return;
    }

    // A statement therefore sees the key of the previous pass.
    if (machine.input.keyHeld()) {
        deliverHeldKeys();
    }
    values.pollKeyboard(machine.keyboard);
    handleKey();
    if (values.programEnded()) {
        return;
    }

    if (values.mouseButtons() != 0 && values.fullScreenActive() == 0) {
        roundControlOnly_ = false;
        dispatchClick(values.mouseX(), values.mouseY(), values.mouseButtons());
    }
    machine.frames.offerFrame();
}

bool Shell::quietPasses() {
    InputPort& input = machine.input;
    // The polls of a pass stay quiet, so each adds its cost to the quiet clock alone, the
    // same sums as InputPort::pump() would make; the statement moves the clock no further.
    QuietClock* const quiet = input.quietClock();
    if (quiet == nullptr) {
        return false;
    }
    // Mouse events kept for the mouse's reads are work for full passes.
    if (input.mouseWaiting()) {
        return false;
    }
    // Nothing is waiting (a key, a held key, a button, a pointer move, a frame); a statement
    // that touches nothing but its script leaves everything so.
    if (!values.lastKey().empty() || input.keyHeld() || input.keyPending() ||
        values.mouseButtons() != 0 || (input.mouseButtons() & kMouseButtonBits) != 0 ||
        input.mouseX() != values.mouseX() || input.mouseY() != values.mouseY() ||
        machine.frames.changed()) {
        return false;
    }
    // A pass polls the mouse and the keyboard and, with the screensaver on, reads the time of
    // day for its test. While all of that stays quiet and the screensaver cannot be due, the
    // pass is those polls' cost on the clock and the statement.
    const int polls = values.screensaverEnabled() == 1 ? 3 : 2;
    const double screensaverQuietUntil =
        polls == 3 ? machine.clock.monotonicSurelyBefore(static_cast<double>(values.idleClock()) +
                                                         values.idleSeconds())
                   : std::numeric_limits<double>::infinity();
    // Each pass's one test compares with both times; with either of them NaN no pass is
    // quiet.
    if (!(quiet->quietUntilSeconds == quiet->quietUntilSeconds) ||
        !(screensaverQuietUntil == screensaverQuietUntil)) {
        return false;
    }
    const ScriptEngine::QuietRun run =
        scripts.runQuietPasses(*quiet, std::min(quiet->quietUntilSeconds, screensaverQuietUntil),
                               polls, passStartSeconds_, lastStep_);
    if (run.passes == 0) {
        return false;
    }
    // The pointer stays where it is, so every pass leaves the same previous position.
    previousMouseX_ = values.mouseX();
    previousMouseY_ = values.mouseY();
    passes_ += run.passes;
    passStartSeconds_ = run.lastPassStart;
    lastStep_ = run.step;
    if (!run.controlOnly) {
        roundControlOnly_ = false;
    }
    if (run.ended) {
        noteStep(run.step, values.currentScript(), run.line);
    }
    // A fault shows its message and may end the script: the rest of its pass is made in full.
    if (run.faulted) {
        finishPass();
    }
    return true;
}

void Shell::handleKey() {
    const std::string& key = values.lastKey();
    if (key.empty()) {
        if (values.screensaverEnabled() != 1) {
            return;
        }
        Clock& clock = machine.clock;
        const screensaver::Watch watch = screensaverWatch();
        if (screensaver::idlePast(watch, clock.secondsSinceMidnight()) &&
            screensaver::armed(watch)) {
            runScreensaver();
            values.noteActivity(clock);
        }
        if (values.mouseX() != previousMouseX_ || values.mouseY() != previousMouseY_) {
            values.noteActivity(clock);
        }
        return;
    }

    if (key == keyText(Key::Escape)) {
        if (values.focusedWindow() == 0) {
            shutdown();
            return;
        }
        windows.closeFocusedWindow();
        // With no current script (an earlier Escape lowered it to 0) there is no slot to
        // free and nothing to lower.
        if (values.currentScript() >= 1 && values.currentScript() <= ScriptEngine::kSlots) {
            scripts.freeScriptSlot(values.currentScript());
            values.lowerCurrentScript();
        }
        values.noteActivity(machine.clock);
        return;
    }

    if (key == keyText(Key::Tab)) {
        // Tab is never passed on to a script.
        values.takeKey();
        windows.toggleFullScreen();
        return;
    }

    values.noteActivity(machine.clock);
}

}  // namespace dovrin
