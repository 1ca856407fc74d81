// The window host: the shell's screen in a window, the mouse and keyboard of the machine,
// the speaker on its sound device and real time. It sleeps in SDL's event wait whenever the
// shell waits, so an idle desktop costs next to nothing, and shows frames at most at the
// display's refresh rate.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/drive_watcher.h"
#include "host/common/picture.h"
#include "host/common/program_runner.h"
#include "host/sdl/full_screen.h"
#include "host/sdl/input_recorder.h"
#include "host/sdl/message_line.h"
#include "host/sdl/picture_changes.h"
#include "host/sdl/picture_files.h"
#include "host/sdl/sdl_speaker.h"
#include "host/sdl/view_geometry.h"
#include "host/sdl/window_canvas.h"
#include "host/sdl/window_options.h"
#include "machine/host.h"

namespace dovrin {

class SdlHost : public Host {
public:
    // Programs of the desk run through `runner` (by default none is found, and they are
    // refused with a message).
    explicit SdlHost(const WindowOptions& options, RunnerChoice runner = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Polls between two looks at the real clock are counted at a nominal nanosecond each, so
    // a busy shell reads the time without a system call for a stretch of polls and never runs
    // ahead of the real time.
    std::optional<QuietTerms> quietTerms() const override { return clock_.terms(); }
    void passedQuietly(double nowSeconds) override { clock_.passedQuietly(nowSeconds); }
    double monotonicSeconds() override;
    double startTimeOfDaySeconds() const override { return startTimeOfDaySeconds_; }
    void waitUntil(double deadlineSeconds) override;
    std::optional<InputEvent> pollInput() override;
    bool mousePresent() const override { return true; }
    void presentFrame(const FrameView& frame) override;
    double frameIntervalSeconds() const override { return refreshSeconds_; }
    void playTone(const ToneEvent& tone) override;
    void stopTones(double fromSeconds) override;
    ProgramOutcome runProgram(const ProgramRequest& request) override;
    void showMessage(std::string_view line) override;
    void reportScriptMessage(const ScriptMessage& message) override;

    // The end of the session: a running GIF recording and the input timeline are finished.
    void finishSession();
    // Shows the last picture offered and keeps it on the screen for the given seconds, or
    // until the window is closed, so that the last message of the shell is seen. Screenshots
    // can still be taken; other input is let go.
    void holdLastPicture(double seconds);

private:
    enum class InputUse { Deliver, Discard };

    // Opens the window at the asked scale, or the largest that fits, with its canvas; throws
    // WindowError when it cannot.
    void openWindow();
    // Opens the speaker's sound; without it the run goes on silent, with a message.
    void startSound();
    // Opens the timeline the session's input is recorded to.
    void startRecording();

    // Seconds since the start on the machine's steady clock; safe from any thread.
    double realSeconds() const;
    // Brings the clock to the real time; only a look at the input opens quiet polls, and
    // input waiting or a closed window ends them at once.
    using QuietPolls = RealClockTerms::QuietPolls;
    void followRealClock(double nowSeconds, QuietPolls polls);

    // Takes every waiting SDL event.
    void pumpEvents(InputUse use);
    void handleEvent(const SDL_Event& event, InputUse use);
    void handleKeyDown(const SDL_KeyboardEvent& key, InputUse use);
    void handleText(const char* text, InputUse use);
    void handleMotion(int windowX, int windowY, InputUse use);
    void handleButton(const SDL_MouseButtonEvent& button, InputUse use);
    // Releases every button held, as when the pointer leaves or the window loses the focus.
    void releaseButtons(InputUse use);
    void deliver(const InputEvent& event, InputUse use);
    // The time until which the oldest waiting event is held back: a button's release comes
    // no sooner than the shortest press after the shell took its press.
    double heldUntil(double nowSeconds) const;
    static std::size_t buttonIndex(MouseButton button) {
        return button == MouseButton::Left ? 0 : 1;
    }
    void deliverKey(KeyStroke key, InputUse use);
    // Whether the window was closed or a stop signal came.
    bool stopAsked() const;
    // Throws HostStopped once the window has been closed.
    void checkStopped() const;

    // The restart of the shell on its drive (sdl_restart.cpp): asked for by Ctrl+R, or by a
    // change of the drive's files under --watch, and made at most once a second.
    // checkRestart throws RestartRequested when one is due; restartWakeSeconds is the time
    // a wait must wake for the next look at the files or the restart (infinity for none).
    static constexpr double kLeastRestartIntervalSeconds = 1.0;
    void requestRestart();
    void checkRestart(double nowSeconds);
    // Puts the pointer and the buttons as the ending shell had taken them ahead of the
    // events it had not, so that the next shell starts with them where they are.
    void startNextShellWithThePointer();
    double restartWakeSeconds() const;

    // Shows the picture if one is waiting and its turn on the display's pace has come.
    void presentIfDue(double nowSeconds);
    void showPicture(double nowSeconds);
    // The picture's rectangle in the window's own coordinates (where mouse events are).
    ViewRect windowView() const;

    // Puts a message in the title bar and the bars, or takes it away once its time is up.
    void showInTitle(std::string_view line);
    void expireTitle(double nowSeconds);
    // The squares of the message in the bars beside the picture, when they have room for it.
    void layMessageSquares(const OutputSize& output, const ViewRect& view);

    void saveScreenshot();
    void toggleRecording();
    void toggleFullscreen();

    WindowOptions options_;
    ProgramRunner runner_;
    std::chrono::steady_clock::time_point start_;
    RealClockTerms clock_;  // the time the shell sees, and its quiet terms
    double startTimeOfDaySeconds_ = 0;
    SDL_Window* window_ = nullptr;
    std::optional<WindowCanvas> canvas_;
    std::unique_ptr<SdlSpeaker> speaker_;
    bool audioStarted_ = false;  // the audio subsystem was started for the speaker

    FrameCopy frame_;                // the last frame the shell offered
    std::vector<uint32_t> picture_;  // frame_ in colours with the pointer
    PictureChanges changes_;         // what changed in picture_ since the last show
    bool pictureWaiting_ = false;    // frame_ or the pointer changed since the last show
    // The window must be drawn whole at the next show (uncovered, resized, a message in the
    // bars); otherwise a window that keeps what it was last shown draws only what changed.
    bool redrawWhole_ = true;
    std::vector<SDL_Rect> messageSquares_;  // white squares of the message in the bars
    double refreshSeconds_ = 1.0 / 60;
    double nextShowSeconds_ = 0;  // the earliest time of the next show, on the display's pace
    double nextPumpSeconds_ = 0;  // the earliest time pollInput asks SDL again

    std::deque<InputEvent> pending_;
    ScreenPoint pointer_{};  // in the current frame's pixels
    uint16_t buttonsHeld_ = 0;
    ScreenPoint shellPointer_{};  // the pointer and the buttons as the shell has taken them
    uint16_t shellButtons_ = 0;
    uint16_t deliveredButtons_ = 0;  // the buttons whose press the shell was handed, unreleased
    std::array<double, 2> releaseNotBefore_{};  // per button (left, right), host seconds
    bool stopped_ = false;                      // the window was closed

    FullScreen fullScreen_;
    MessageLine messageLine_;  // the newest message of the shell, in the title bar

    std::optional<DriveWatcher> watcher_;                 // under --watch
    std::optional<std::filesystem::path> restartWanted_;  // the changed file; empty for a key
    double lastRestartSeconds_ = -std::numeric_limits<double>::infinity();

    GifRecording recording_;
    std::ofstream recordStream_;
    std::optional<InputRecorder> inputRecorder_;
};

}  // namespace dovrin
