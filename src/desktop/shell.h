// The shell: one object that owns the emulated PC, the subsystems and the shared values,
// and runs startup, the boot sequence and the desktop's main loop. Programs and hosts reach it
// through desktop/shell_face.h; the core's own tests drive it here, phase by phase.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "accessories/directory_lister.h"
#include "accessories/image_file_renderer.h"
#include "accessories/text_viewer.h"
#include "desktop/config_table.h"
#include "desktop/shell_face.h"
#include "machine/machine.h"
#include "machine/shared_values.h"
#include "script/script_engine.h"
#include "windows/window_manager.h"

namespace dovrin {

struct ClickScene;
namespace screensaver {
struct Watch;
}  // namespace screensaver

class Shell {
public:
    // driveRoot: the host folder mounted as drive C:.
    Shell(Host& host, std::filesystem::path driveRoot);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Startup, boot, desktop and the main loop until the shell ends by itself. A host that
    // stops the run (HostStopped) ends it with ExitReason::Stopped.
    ExitReason run();

    // The phases of run(), for tests that drive them one at a time.
    // Empty when the display is in its graphics mode and the run goes on; else why it ended.
    std::optional<ExitReason> startup();
    void boot();
    // The wallpaper, the icons of \desk and the pointer.
    void showDesktop();
    // One pass of the main loop, and the frame it leaves offered to the host.
    void mainLoopPass();
    // One pass, or while nothing can arrive and the statements touch only their script, as
    // many passes as run back to back before the next that needs more (as run() makes them).
    void mainLoopPasses();
    // After a pass: when nothing can change before input or a deadline (no script, a
    // "sleep" or an "input" waiting, a polling loop that repeats itself, the screensaver's
    // start, a held key's latest hand-over), lets the host wait until then. run() calls it after
    // every pass; a test that steps passes itself may leave it out and keep every pass as short as
    // a poll.
    void waitIfIdle();

    // Main-loop passes made, and the waits they asked the host for.
    uint64_t passes() const { return passes_; }
    uint64_t idleWaits() const { return idleWaits_; }

    // The longest wait after a round of a polling loop that repeats itself exactly: only
    // input or the screensaver could change what it does, and either ends the wait anyway.
    // And the longest time a typed key is held back for the current script's next statement
    // that reads keys.
    static constexpr double kPollingIdleSeconds = 0.1;
    static constexpr double kLongestKeyHoldSeconds = 0.25;

    // Why the run ended; empty while it goes on.
    std::optional<ExitReason> exitReason() const { return exitReason_; }

    // The tables and counters, and the screen, as hosts and tests read them.
    ShellSnapshot snapshot() const;
    FrameView screen() const;

    // The end of a run that the host stopped (the timeline used up, the time limit, the
    // window closed): empties tmp as the shutdown does, so no backing files stay behind.
    // Call it after any final dumps.
    void finishStoppedRun();

    // The reference mode, the boot script, the boot's waits and the script launched after
    // the boot, set before the run.
    ShellSettings settings;

    Machine machine;
    SharedValues values;
    WindowManager windows;
    ScriptEngine scripts;
    ConfigTable config;
    ListingTable listing;  // the files of \desk, one icon each
    DirectoryLister lister;
    ImageFileRenderer images;
    TextViewer viewer;

private:
    // One timed pause of startup or boot; none when the boot waits are skipped.
    void bootPause(double seconds);
    // The main loop until the program ends. It lives in a file of its own, outside run()'s
    // catch, so that a build where a call inside a catch costs more (the web page's) pays
    // that once a run rather than twice a pass.
    void runMainLoop();
    // Reads \dovrin.ini and checks that the desktop can run on it: the file, a writable tmp
    // folder and a graphics mode. False, with one line through the host's messages, when not.
    bool readConfiguration();
    // Passes made back to back, each its polls' cost on the clock and its statement, while
    // nothing can arrive and each statement touches only its script; it stops after a pass
    // that is followed by a wait decision. False, with nothing done, when the next pass must
    // be made in full. The script engine runs them (ScriptEngine::runQuietPasses); the shell
    // decides when they may be made.
    bool quietPasses();
    // The pass after its statement: the keyboard and what the key means, the mouse buttons
    // and the frame offer.
    void finishPass();
    // The key decisions of a pass, for a pass that polled a key.
    void handleKey();
    // The monotonic time at which the screensaver is due to start, infinity when it cannot.
    double screensaverDeadline(double nowSeconds);
    // What decides the screensaver's start, as the shared values and the windows have it.
    screensaver::Watch screensaverWatch() const;
    // The random-pixel screensaver, until a key (which it consumes).
    void runScreensaver();
    // Escape on the desktop: darkens the screen, empties tmp and ends the program.
    void shutdown();
    // Carries out what a click means (decideClick, click_dispatcher.h): on an icon it
    // launches the file or shows it in the text viewer, on a title bar it drags or closes the
    // window, on a window it raises and focuses it, and elsewhere it gives the focus to the
    // desktop. Every click beeps first and ends with a one-second wait that a key cuts short.
    void dispatchClick(int16_t x, int16_t y, int16_t buttons);
    // What decides a click's meaning, as the shared values, the windows and the listing have it.
    ClickScene clickScene() const;
    // Focuses position n, makes its owner current, raises it, and lets the focus follow it to
    // the top.
    void raiseAndFocus(int position);

    std::optional<ExitReason> exitReason_;
    int16_t previousMouseX_ = 0;  // mouseX of the pass before
    int16_t previousMouseY_ = 0;
    uint64_t passes_ = 0;
    uint64_t idleWaits_ = 0;
    // What the last pass's statement did, for the wait after the pass; and the polling
    // round in progress: the "inkey$" that found no key last, whether every line since then
    // only ordered lines, and whether the round that ended on it repeats itself.
    struct PollMark {
        int16_t slot = 0;
        int16_t line = -1;
        uint64_t faults = 0;  // the faults reported so far
        bool operator==(const PollMark&) const = default;
    };
    Outcome lastStep_ = Outcome::Rest;
    PollMark lastPoll_;
    bool roundControlOnly_ = false;
    bool repeatingPoll_ = false;
    // `slot` and `line`: where the statement of the step was.
    void noteStep(Outcome step, int16_t slot, int16_t line);
    double passStartSeconds_ = 0;  // the host's time when the latest pass began
    // When the wait for the current script's waiting statement ends.
    double waitingPassWake(const ScriptSlot& slot);
    // Hands over the keys held for the current script that are due (see InputPort::holdKeys),
    // before the pass polls the keyboard; all of them when no script is current.
    void deliverHeldKeys();
    // Whether currentScript names a loaded script.
    bool scriptCurrent() const;
    static constexpr std::size_t kTypeAheadKeys = InputPort::kTypeAheadCapacity;
};

}  // namespace dovrin
