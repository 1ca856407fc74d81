// The web host: the shell in a browser page. Time is the page's clock; every wait of the
// shell gives the page back to the browser until the deadline or the next input, and a busy
// shell gives it back every few milliseconds, so the page stays responsive and an idle
// desktop costs next to nothing. The picture, the pointer, the keys, the speaker and the
// message panel live in the page's own JavaScript (web_library.js, dovrin_page.js).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace dovrin {

class WebHost : public Host {
public:
    WebHost();

    // Polls between two looks at the page's clock are counted at a nominal nanosecond each,
    // so a busy shell reads the time without leaving the module for a few polls.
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

    // The longest the shell runs between two returns to the browser, and the shortest time
    // between two pictures.
    static constexpr double kSliceSeconds = 0.008;
    // Out of sight: the longest slice, and the rest after it (about 2% of the browser).
    static constexpr double kHiddenSliceSeconds = 0.002;
    static constexpr double kHiddenRestSeconds = 0.1;
    static constexpr double kFrameSeconds = 1.0 / 60;

private:
    // The page's clock, seconds since the host started.
    double pageSeconds() const;
    // Brings the clock to the page's clock; only a look at the input opens quiet polls.
    using QuietPolls = RealClockTerms::QuietPolls;
    void followRealClock(double nowSeconds, QuietPolls polls);
    // Gives the page back to the browser when the slice is used up; shows a waiting picture
    // when its time has come. Throws HostStopped when the page asked for a restart.
    void keepPageResponsive(double nowSeconds);
    void showPicture(double nowSeconds);
    void checkRestart() const;

    RealClockTerms clock_;     // the time the shell sees, and its quiet terms
    double startSeconds_ = 0;  // the page's clock at the start
    double startTimeOfDaySeconds_ = 0;
    double sliceStartSeconds_ = 0;  // when the shell last got the page back

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> indices_;         // the last frame, palette indices
    std::vector<uint8_t> shown_;           // the picture shown last, palette indices
    bool wholePictureChanged_ = true;      // a new size or palette: every pixel is coloured anew
    std::vector<uint8_t> rgba_;            // the same in colours, four bytes a pixel
    std::array<uint32_t, 256> colours_{};  // 0xRRGGBB of each palette entry
    bool pointerVisible_ = false;
    bool pictureWaiting_ = false;
    double nextShowSeconds_ = 0;
};

}  // namespace dovrin
