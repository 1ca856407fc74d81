// The seam between the emulated PC and the machine it runs on. A host supplies time, input,
// a place to show the picture and a speaker; the headless host does all of it on a virtual
// clock, the window host with a real window.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

// One key as the PC's keyboard buffer sees it: an ASCII code, or 0 and a scan code for the
// extended keys (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F10).
struct KeyStroke {
    uint8_t code = 0;      // the character; 0 for an extended key
    uint8_t scanCode = 0;  // the scan code of an extended key, else 0
};

enum class InputKind { Key, MouseMove, MouseButtonDown, MouseButtonUp };

enum class MouseButton : uint16_t { Left = 1, Right = 2 };

// The buttons down or pressed, as the mouse driver reports them: the bits of their
// MouseButton values, 0 for none, 3 for both.
constexpr int16_t mouseButtonBit(MouseButton button) {
    return static_cast<int16_t>(button);
}
constexpr int16_t kMouseButtonBits =
    mouseButtonBit(MouseButton::Left) | mouseButtonBit(MouseButton::Right);

// One input event, already in the PC's terms. Mouse positions are pixels of the current
// display mode's screen (0-639 by 0-479 in mode 12, 0-319 by 0-199 in modes 7 and 13); the
// mouse driver keeps them inside 0-639 by 0-479.
struct InputEvent {
    InputKind kind = InputKind::Key;
    KeyStroke key;                           // for Key
    int16_t x = 0;                           // for MouseMove
    int16_t y = 0;                           // for MouseMove
    MouseButton button = MouseButton::Left;  // for the button events
};

// One speaker sound. A rest is never reported.
struct ToneEvent {
    double startSeconds = 0;  // monotonic host time at which the tone starts
    double frequencyHz = 0;
    double durationSeconds = 0;
};

// What a host needs to show the screen: palette indices, the palette and the pointer, which
// the host draws over the picture itself (the framebuffer never holds it).
struct FrameView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;  // width x height palette indices, row by row
    const std::array<std::array<uint8_t, 3>, 256>* palette = nullptr;  // 6-bit components
    bool pointerVisible = false;
    int16_t pointerX = 0;  // pointer position in the current mode's screen pixels
    int16_t pointerY = 0;
};

// A program of the drive that the shell asks the host to run (an EXE or COM of the desk):
// the host decides how (directly, through a runner of the user's, or only recorded) and
// returns when it has ended.
struct ProgramRequest {
    std::string dosName;                  // "GAME.EXE", as the drive names it
    std::filesystem::path hostPath;       // the file on the host
    std::vector<std::string> arguments;   // argument vector; the first is the host path
    std::filesystem::path workingFolder;  // the root of the drive
};

enum class ProgramOutcome { Ran, CouldNotStart };

// A fault in a script that the shell also shows on the screen ("variable not dimmed",
// "LABEL NOT FOUND", ...): where it happened and the name at fault.
struct ScriptMessage {
    int slot = 0;           // script slot 1-5
    std::string file;       // the script file's DOS name, "BOOT.BAS"
    int line = 0;           // 1-based line number of the statement
    std::string statement;  // the statement's text as stored
    std::string text;       // the message as the screen shows it
    std::string name;       // the variable, label or file at fault; may be empty
};

// "BOOT.BAS:3: variable not dimmed (a$)", as the hosts write a script message; without a
// name the parenthesis is left out.
inline std::string scriptMessageLine(const ScriptMessage& message) {
    std::string line = message.file + ":" + std::to_string(message.line) + ": " + message.text;
    if (!message.name.empty()) {
        line += " (" + message.name + ")";
    }
    return line;
}

// Thrown by a host out of any of its calls when the run must end from outside the shell
// (the headless timeline is used up, the virtual time limit is reached, the window closed).
// The shell's state stays intact, so it can still be dumped.
class HostStopped : public std::runtime_error {
public:
    explicit HostStopped(const std::string& why) : std::runtime_error(why) {}
};

// What a host tells the emulated PC about its time after each of its calls, so that the
// devices can answer polls themselves while nothing can happen: the host's time now, what one
// poll of input or time costs, and the time before which a poll need not ask the host (no
// input is pending or falls due, no scheduled action runs and the run goes on). A poll that
// stays before it only adds its cost to the time.
struct QuietTerms {
    double nowSeconds = 0;
    double pollCostSeconds = 0;
    double quietUntilSeconds = -std::numeric_limits<double>::infinity();

    // One poll's cost: true, with the cost added, while the time stays before the quiet
    // time; false, with the time untouched, when the host must be asked. The emulated PC and
    // a host with a virtual clock both poll by this test, so a poll costs the same whichever
    // way it is made.
    bool pollQuietly() {
        const double target = nowSeconds + pollCostSeconds;
        if (target >= quietUntilSeconds) {
            return false;
        }
        nowSeconds = target;
        return true;
    }
};

// The time and the quiet terms of a host on a real clock, whose quiet polls only spare it
// calls: its time follows the real time and never goes back; while the host holds input or
// must stop, every poll asks it; otherwise a look at the input (`QuietPolls::Open`) lets the
// next polls pass without it, so a shell that reads the time often still comes back for its
// input. How many is fitted to the real time they take: a stretch whose polls were all used
// up in less than `shortestSeconds` lets the next one make twice as many (`mostPolls` at
// most), one that took longer than `longestSeconds` half as many (`fewestPolls` at least), so
// that the host is seen about as often whether a pass costs nanoseconds or microseconds.
class RealClockTerms {
public:
    enum class QuietPolls { Open, Keep };
    struct Stretch {
        double fewestPolls;
        double mostPolls;
        double shortestSeconds;
        double longestSeconds;
    };

    RealClockTerms(double pollCostSeconds, Stretch stretch)
        : pollCostSeconds_(pollCostSeconds), stretch_(stretch), quietPolls_(stretch.fewestPolls) {}

    void follow(double realSeconds, bool hostMustBeAsked, QuietPolls polls) {
        nowSeconds_ = std::max(nowSeconds_, realSeconds);
        if (hostMustBeAsked) {
            // The stretch ends here, and the time it took says nothing of its polls.
            quietUntilSeconds_ = -std::numeric_limits<double>::infinity();
            stretchSpent_ = false;
        } else if (polls == QuietPolls::Open) {
            if (stretchSpent_) {
                fitStretch(realSeconds - stretchStartSeconds_);
            }
            stretchSpent_ = false;
            stretchStartSeconds_ = realSeconds;
            quietUntilSeconds_ = nowSeconds_ + quietPolls_ * pollCostSeconds_;
        }
    }
    // The polls answered without the host brought the time here: all that an open stretch
    // allowed when one more would have reached its end.
    void passedQuietly(double nowSeconds) {
        nowSeconds_ = std::max(nowSeconds_, nowSeconds);
        // The poll that reached the host: the one that the terms would not let pass.
        QuietTerms next{nowSeconds, pollCostSeconds_, quietUntilSeconds_};
        stretchSpent_ =
            stretchSpent_ ||
            (quietUntilSeconds_ > -std::numeric_limits<double>::infinity() && !next.pollQuietly());
    }

    double nowSeconds() const { return nowSeconds_; }
    QuietTerms terms() const { return {nowSeconds_, pollCostSeconds_, quietUntilSeconds_}; }
    double quietPolls() const { return quietPolls_; }

private:
    void fitStretch(double realSeconds) {
        if (realSeconds < stretch_.shortestSeconds) {
            quietPolls_ = std::min(quietPolls_ * 2, stretch_.mostPolls);
        } else if (realSeconds > stretch_.longestSeconds) {
            quietPolls_ = std::max(quietPolls_ / 2, stretch_.fewestPolls);
        }
    }

    double pollCostSeconds_;
    Stretch stretch_;
    double quietPolls_;
    double nowSeconds_ = 0;
    double quietUntilSeconds_ = -std::numeric_limits<double>::infinity();
    double stretchStartSeconds_ = 0;
    bool stretchSpent_ = false;
};

// A time of day runs from 0 to below this many seconds.
inline constexpr double kSecondsPerDay = 86400;

class Host {
public:
    virtual ~Host() = default;

    // The host's quiet terms, asked after each of its calls below; none (the default) when
    // every poll and every reading of the time must go through those calls.
    virtual std::optional<QuietTerms> quietTerms() const { return std::nullopt; }
    // The emulated PC answered polls itself, by the terms, until the time given: the host's
    // time moves there before it does anything else. Told before a call that follows such
    // polls and at the end of a run, and only by a host that published terms.
    virtual void passedQuietly(double /*nowSeconds*/) {}

    // Seconds since the host started, never decreasing. The headless host advances its
    // virtual clock by a small fixed cost on every call.
    virtual double monotonicSeconds() = 0;

    // Time of day, in seconds after midnight, at monotonic second 0.
    virtual double startTimeOfDaySeconds() const = 0;

    // Returns once monotonicSeconds() has reached the deadline or an input event is pending,
    // whichever comes first. The headless host jumps its clock; the window host sleeps.
    virtual void waitUntil(double deadlineSeconds) = 0;

    // The next input event, if one is pending; never waits.
    virtual std::optional<InputEvent> pollInput() = 0;

    // Whether a mouse driver is installed.
    virtual bool mousePresent() const = 0;

    // A new picture to show; the host may ignore it or show it later.
    virtual void presentFrame(const FrameView& frame) = 0;

    // The shortest time between two pictures the host shows (its display's refresh), or 0.
    // Asked once; the shell then offers a changed picture no more often than that, except
    // right before a wait, so a busy script does not pay for frames nobody sees.
    virtual double frameIntervalSeconds() const { return 0; }

    // A speaker tone to sound.
    virtual void playTone(const ToneEvent& tone) = 0;
    // Silence from the monotonic time on: the tone sounding then is cut there and the tones
    // that would start later are dropped.
    virtual void stopTones(double fromSeconds) = 0;

    // Runs a program of the drive and returns when it has ended. The shell has saved the
    // screen and hidden the pointer around the call.
    virtual ProgramOutcome runProgram(const ProgramRequest& request) = 0;

    // A line for the person at the machine, such as a configuration the shell cannot use or a
    // backing file that cannot be written; no line end.
    virtual void showMessage(std::string_view line) = 0;

    // A script fault, already shown on the screen.
    virtual void reportScriptMessage(const ScriptMessage& message) = 0;

    // A key that found the 15-key type-ahead buffer full and was dropped, as the PC drops it.
    virtual void keyDropped(const KeyStroke& /*key*/) {}
};

}  // namespace dovrin
