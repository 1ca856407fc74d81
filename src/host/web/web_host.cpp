// The web host's clock, waits, input, picture, speaker and messages; the page's side of each
// call is in web_library.js.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/common/changed_runs.h"
#include "host/common/picture.h"

extern "C" {
// Seconds on the page's clock (performance.now).
double dovrin_page_now();
// The local time of day, seconds after midnight.
double dovrin_page_time_of_day();
// Gives the page back to the browser for up to `milliseconds`, or until input arrives or a
// restart is asked for; then the shell goes on.
void dovrin_page_wait(double milliseconds);
// Gives the page back to the browser for one turn of its event loop.
void dovrin_page_yield();
// The oldest input event the page holds: its kind (0 key, 1 move, 2 button down, 3 button
// up) with its values in out[0..1], or -1 when there is none.
int dovrin_page_next_event(int* out);
int dovrin_page_input_waiting();
int dovrin_page_restart_asked();
// Where the page keeps its word of news (nullptr: nowhere): not 0 while it holds input or a
// restart is asked for.
void dovrin_page_news(volatile int32_t* word);
// Whether the page is out of sight (a hidden tab, a minimised window).
int dovrin_page_hidden();
// Shows `rows` rows of the picture from `firstRow` on (the rest is as shown last).
void dovrin_page_show(const uint8_t* rgba, int width, int height, int firstRow, int rows);
void dovrin_page_pointer(int visible);
void dovrin_page_tone(double startPageSeconds, double frequencyHz, double durationSeconds);
void dovrin_page_silence(double fromPageSeconds);
void dovrin_page_message(const char* line, int fromScript);
}

namespace dovrin {

namespace {

// What a quiet poll adds to the clock: less than any pass takes, so that a busy shell's
// clock never runs ahead of the page's (a wait would then pay the difference).
constexpr double kQuietPollSeconds = 1e-10;
// Polls between two looks at the page's clock, as many as take a quarter to a whole
// millisecond: a counting loop's hundreds of thousands of passes, a drawing loop's few
// hundred.
constexpr RealClockTerms::Stretch kQuietStretch{512, 1 << 21, 0.00025, 0.001};
// A wait for ever still comes back this often, so the page's clock is looked at.
constexpr double kLongestWaitSeconds = 1.0;

}  // namespace

WebHost::WebHost()
    : clock_(kQuietPollSeconds, kQuietStretch),
      startSeconds_(dovrin_page_now()),
      startTimeOfDaySeconds_(dovrin_page_time_of_day()) {
    dovrin_page_news(&pageNews_);
}

WebHost::~WebHost() {
    dovrin_page_news(nullptr);
}

bool WebHost::pageMustBeAsked() const {
    return pageNews_ != 0 && (dovrin_page_input_waiting() != 0 || dovrin_page_restart_asked() != 0);
}

double WebHost::pageSeconds() const {
    return dovrin_page_now() - startSeconds_;
}

void WebHost::followRealClock(double nowSeconds, QuietPolls polls) {
    clock_.follow(nowSeconds, pageMustBeAsked(), polls);
}

void WebHost::checkRestart() const {
    if (pageNews_ != 0 && dovrin_page_restart_asked() != 0) {
        throw HostStopped("the page asked for a restart");
    }
}

void WebHost::showPictureIfDue(double nowSeconds) {
    if (pictureWaiting_ && nowSeconds >= nextShowSeconds_) {
        showPicture(nowSeconds);
    }
}

void WebHost::keepPageResponsive(double nowSeconds) {
    showPictureIfDue(nowSeconds);
    // Whether the page is out of sight is asked only once the shorter slice is over.
    const double sliceSeconds = nowSeconds - sliceStartSeconds_;
    if (sliceSeconds >= kHiddenSliceSeconds) {
        if (dovrin_page_hidden() != 0) {
            // Out of sight, a busy shell runs one short slice in every rest: its clock and
            // timers keep the page's pace, but it costs the browser next to nothing.
            dovrin_page_wait(kHiddenRestSeconds * 1000);
            sliceStartSeconds_ = pageSeconds();
        } else if (sliceSeconds >= kSliceSeconds) {
            dovrin_page_yield();
            sliceStartSeconds_ = pageSeconds();
        }
    }
    checkRestart();
}

double WebHost::monotonicSeconds() {
    // Reading the clock never gives the page back: the shell reads it inside statements that
    // the build leaves unprepared for a suspension (see cmake/web.cmake); the input polls and
    // the waits do that.
    const double now = pageSeconds();
    showPictureIfDue(now);
    checkRestart();
    followRealClock(now, QuietPolls::Keep);
    return clock_.nowSeconds();
}

void WebHost::waitUntil(double deadlineSeconds) {
    for (;;) {
        const double now = pageSeconds();
        followRealClock(now, QuietPolls::Keep);
        checkRestart();
        if (pictureWaiting_) {
            showPicture(now);
        }
        if (dovrin_page_input_waiting() != 0 || now >= deadlineSeconds) {
            sliceStartSeconds_ = now;
            return;
        }
        const double seconds = std::min(deadlineSeconds - now, kLongestWaitSeconds);
        dovrin_page_wait(std::max(1.0, std::ceil(seconds * 1000)));
        sliceStartSeconds_ = pageSeconds();
    }
}

std::optional<InputEvent> WebHost::pollInput() {
    const double now = pageSeconds();
    keepPageResponsive(now);
    std::optional<InputEvent> event;
    int values[2] = {0, 0};
    const int kind = pageNews_ != 0 ? dovrin_page_next_event(values) : -1;
    if (kind >= 0) {
        InputEvent e;
        switch (kind) {
            case 0:
                e.kind = InputKind::Key;
                e.key = KeyStroke{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1])};
                break;
            case 1:
                e.kind = InputKind::MouseMove;
                e.x = static_cast<int16_t>(std::clamp(values[0], 0, 32767));
                e.y = static_cast<int16_t>(std::clamp(values[1], 0, 32767));
                break;
            default:
                e.kind = kind == 2 ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
                e.button = values[0] == 2 ? MouseButton::Right : MouseButton::Left;
                break;
        }
        event = e;
    }
    followRealClock(now, QuietPolls::Open);
    return event;
}

void WebHost::presentFrame(const FrameView& frame) {
    const int width = std::max(frame.width, 0);
    const int height = std::max(frame.height, 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        shown_.assign(count, 0);
        rgba_.assign(count * 4, 0);
        wholePictureChanged_ = true;
    }
    if (frame.palette != nullptr) {
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const uint32_t colour = paletteColour((*frame.palette)[i]);
            if (colour != colours_[i]) {
                colours_[i] = colour;
                wholePictureChanged_ = true;
            }
        }
    }
    if (frame.pointerVisible != pointerVisible_) {
        pointerVisible_ = frame.pointerVisible;
        dovrin_page_pointer(pointerVisible_ ? 1 : 0);
    }
    notePixels(count > 0 ? frame.pixels : nullptr);
    if (pictureWaiting_) {
        showPictureIfDue(pageSeconds());
    }
}

void WebHost::notePixels(const uint8_t* pixels) {
    if (pixels == nullptr && !wholePictureChanged_) {
        return;
    }
    const auto width = static_cast<std::size_t>(width_);
    uint8_t* const shown = shown_.data();
    const uint8_t* const now = pixels != nullptr ? pixels : shown;
    // Colours the pixels from..to (exclusive) and keeps them as shown.
    const auto colour = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const uint32_t rgb = colours_[now[i]];
            uint8_t* const pixel = &rgba_[i * 4];
            pixel[0] = static_cast<uint8_t>(rgb >> 16);
            pixel[1] = static_cast<uint8_t>(rgb >> 8);
            pixel[2] = static_cast<uint8_t>(rgb);
            pixel[3] = 255;
            shown[i] = now[i];
        }
    };
    for (int row = 0; row < height_; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * width;
        bool rowChanged = wholePictureChanged_;
        if (wholePictureChanged_) {
            colour(start, start + width);
        } else {
            changedRuns_.clear();
            addChangedRuns(row, now + start, shown + start, width, changedRuns_);
            for (const RowRun& run : changedRuns_) {
                colour(start + static_cast<std::size_t>(run.left),
                       start + static_cast<std::size_t>(run.right) + 1);
            }
            rowChanged = !changedRuns_.empty();
        }
        if (rowChanged) {
            firstWaitingRow_ = std::min(firstWaitingRow_, row);
            lastWaitingRow_ = std::max(lastWaitingRow_, row);
            pictureWaiting_ = true;
        }
    }
    wholePictureChanged_ = false;
}

void WebHost::flushPicture() {
    if (pictureWaiting_) {
        showPicture(pageSeconds());
    }
}

void WebHost::showPicture(double nowSeconds) {
    // A page out of sight shows nothing; the rows wait until the page is seen.
    if (dovrin_page_hidden() != 0) {
        return;
    }
    pictureWaiting_ = false;
    nextShowSeconds_ = nowSeconds + kFrameSeconds;
    if (lastWaitingRow_ >= firstWaitingRow_) {
        dovrin_page_show(rgba_.data(), width_, height_, firstWaitingRow_,
                         lastWaitingRow_ - firstWaitingRow_ + 1);
    }
    firstWaitingRow_ = std::numeric_limits<int>::max();
    lastWaitingRow_ = -1;
}

void WebHost::playTone(const ToneEvent& tone) {
    if (!(tone.frequencyHz > 0) || !(tone.durationSeconds > 0)) {
        return;
    }
    dovrin_page_tone(tone.startSeconds + startSeconds_, tone.frequencyHz, tone.durationSeconds);
}

void WebHost::stopTones(double fromSeconds) {
    dovrin_page_silence(fromSeconds + startSeconds_);
}

ProgramOutcome WebHost::runProgram(const ProgramRequest& request) {
    showMessage("A page cannot run " + request.dosName + ".");
    return ProgramOutcome::CouldNotStart;
}

void WebHost::showMessage(std::string_view line) {
    const std::string text(line);
    dovrin_page_message(text.c_str(), 0);
}

void WebHost::reportScriptMessage(const ScriptMessage& message) {
    dovrin_page_message(scriptMessageLine(message).c_str(), 1);
}

}  // namespace dovrin
