// The web host: the shell in a browser page. Time is the page's clock; every wait of the
// shell gives the page back to the browser until the deadline or the next input, and a busy
// shell gives it back every few milliseconds, so the page stays responsive and an idle
// desktop costs next to nothing. The picture, the pointer, the keys, the speaker and the
// message panel live in the page's own JavaScript (web_library.js, page/*.js).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/common/changed_runs.h"
#include "machine/host.h"

namespace dovrin {

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Polls between two looks at the page's clock are counted at a nominal nanosecond each,
    // so a busy shell reads the time without leaving the module for a stretch of polls.
    std::optional<QuietTerms> quietTerms() const override { return clock_.terms(); }
    void passedQuietly(double nowSeconds) override { clock_.passedQuietly(nowSeconds); }
    double monotonicSeconds() override;
    double startTimeOfDaySeconds() const override { return startTimeOfDaySeconds_; }
    void waitUntil(double deadlineSeconds) override;
    std::optional<InputEvent> pollInput() override;
    bool mousePresent() const override { return true; }
    void presentFrame(const FrameView& frame) override;
    double frameIntervalSeconds() const override { return kFrameSeconds; }
    void playTone(const ToneEvent& tone) override;
    void stopTones(double fromSeconds) override;
    // A page cannot start the drive's programs: the request is told in the message panel.
    ProgramOutcome runProgram(const ProgramRequest& request) override;
    void showMessage(std::string_view line) override;
    void reportScriptMessage(const ScriptMessage& message) override;

    // The shell's last frame is shown now if it has not been yet.
    void flushPicture();

    // The longest the shell runs between two returns to the browser (each return costs the
    // shell's stack an unwinding and a rewinding).
    static constexpr double kSliceSeconds = 0.016;
    // Out of sight: the longest slice, and the rest after it (about 2% of the browser). The
    // page is asked whether it is hidden only once the shorter slice is over.
    static constexpr double kHiddenSliceSeconds = 0.002;
    static constexpr double kHiddenRestSeconds = 0.1;
    static_assert(kHiddenSliceSeconds < kSliceSeconds);
    // The shortest time between two pictures: the screensaver draws a batch for each, and
    // each costs the browser a copy of the canvas for the screen.
    static constexpr double kFrameSeconds = 1.0 / 30;

private:
    // The page's clock, seconds since the host started.
    double pageSeconds() const;
    // Brings the clock to the page's clock; only a look at the input opens quiet polls.
    using QuietPolls = RealClockTerms::QuietPolls;
    void followRealClock(double nowSeconds, QuietPolls polls);
    // Gives the page back to the browser when the slice is used up; shows a waiting picture
    // when its time has come. Throws HostStopped when the page asked for a restart.
    void keepPageResponsive(double nowSeconds);
    // Colours the pixels of the frame (nullptr: the same pixels) that differ from the picture
    // kept, every pixel after a new size or palette, and notes their rows as waiting.
    void notePixels(const uint8_t* pixels);
    // Shows the waiting rows.
    void showPicture(double nowSeconds);
    // Shows them once the next picture is due.
    void showPictureIfDue(double nowSeconds);
    void checkRestart() const;
    // Whether the page holds input or asks for a restart.
    bool pageMustBeAsked() const;

    RealClockTerms clock_;  // the time the shell sees, and its quiet terms
    // Written by the page: not 0 while it holds input or asks for a restart, so that a busy
    // shell asks the page about neither (a call out of the module each) while both are quiet.
    volatile int32_t pageNews_ = 1;
    double startSeconds_ = 0;  // the page's clock at the start
    double startTimeOfDaySeconds_ = 0;
    double sliceStartSeconds_ = 0;  // when the shell last got the page back

    int width_ = 0;
    int height_ = 0;
    // The picture as the page will show it: palette indices and their colours, four bytes
    // a pixel; the rows between these two changed since the page last showed it.
    std::vector<uint8_t> shown_;
    std::vector<uint8_t> rgba_;
    int firstWaitingRow_ = std::numeric_limits<int>::max();
    int lastWaitingRow_ = -1;
    bool wholePictureChanged_ = true;      // a new size or palette: every pixel is coloured anew
    std::array<uint32_t, 256> colours_{};  // 0xRRGGBB of each palette entry
    std::vector<RowRun> changedRuns_;      // those of the row being coloured
    bool pointerVisible_ = false;
    bool pictureWaiting_ = false;
    double nextShowSeconds_ = 0;
};

}  // namespace dovrin
