// The web host's clock, waits, input, picture, speaker and messages; the page's side of each
// call is in web_library.js.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

constexpr double kQuietPollSeconds = 1e-9;  // what a quiet poll adds to the clock
constexpr double kQuietPolls = 4096;        // polls between two looks at the page's clock
// A wait for ever still comes back this often, so the page's clock is looked at.
constexpr double kLongestWaitSeconds = 1.0;

uint32_t paletteColour(const std::array<uint8_t, 3>& entry) {
    const auto scale = [](uint8_t component) {
        return static_cast<uint32_t>((component & 0x3F) * 255 / 63);
    };
    return (scale(entry[0]) << 16) | (scale(entry[1]) << 8) | scale(entry[2]);
}

}  // namespace

WebHost::WebHost()
    : clock_(kQuietPollSeconds, kQuietPolls),
      startSeconds_(dovrin_page_now()),
      startTimeOfDaySeconds_(dovrin_page_time_of_day()) {
    sliceStartSeconds_ = 0;
}

double WebHost::pageSeconds() const {
    return dovrin_page_now() - startSeconds_;
}

void WebHost::followRealClock(double nowSeconds, QuietPolls polls) {
    clock_.follow(nowSeconds, dovrin_page_input_waiting() != 0 || dovrin_page_restart_asked() != 0,
                  polls);
}

void WebHost::checkRestart() const {
    if (dovrin_page_restart_asked() != 0) {
        throw HostStopped("the page asked for a restart");
    }
}

void WebHost::keepPageResponsive(double nowSeconds) {
    if (pictureWaiting_ && nowSeconds >= nextShowSeconds_) {
        showPicture(nowSeconds);
    }
    if (dovrin_page_hidden() != 0) {
        // Out of sight, a busy shell runs one short slice in every rest: its clock and
        // timers keep the page's pace, but it costs the browser next to nothing.
        if (nowSeconds - sliceStartSeconds_ >= kHiddenSliceSeconds) {
            dovrin_page_wait(kHiddenRestSeconds * 1000);
            sliceStartSeconds_ = pageSeconds();
        }
    } else if (nowSeconds - sliceStartSeconds_ >= kSliceSeconds) {
        dovrin_page_yield();
        sliceStartSeconds_ = pageSeconds();
    }
    checkRestart();
}

double WebHost::monotonicSeconds() {
    // Reading the clock never gives the page back: the shell reads it inside statements that
    // the build leaves unprepared for a suspension (see cmake/web.cmake); the input polls and
    // the waits do that.
    const double now = pageSeconds();
    if (pictureWaiting_ && now >= nextShowSeconds_) {
        showPicture(now);
    }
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
    const int kind = dovrin_page_next_event(values);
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
        indices_.assign(count, 0);
        wholePictureChanged_ = true;
    }
    if (frame.pixels != nullptr && count > 0) {
        std::copy(frame.pixels, frame.pixels + count, indices_.begin());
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
    pictureWaiting_ = true;
    const double now = pageSeconds();
    if (now >= nextShowSeconds_) {
        showPicture(now);
    }
}

void WebHost::flushPicture() {
    if (pictureWaiting_) {
        showPicture(pageSeconds());
    }
}

void WebHost::showPicture(double nowSeconds) {
    // A page out of sight shows nothing; the last picture waits until the page is seen.
    if (dovrin_page_hidden() != 0) {
        return;
    }
    pictureWaiting_ = false;
    nextShowSeconds_ = nowSeconds + kFrameSeconds;
    if (width_ <= 0 || height_ <= 0) {
        return;
    }
    // Only the pixels that differ from the picture shown last are coloured anew, and only
    // the rows between the first and the last that changed go to the page.
    if (wholePictureChanged_) {
        shown_.assign(indices_.size(), 0);
        rgba_.assign(indices_.size() * 4, 0);
    }
    const auto width = static_cast<std::size_t>(width_);
    int firstRow = height_;
    int lastRow = -1;
    for (int row = 0; row < height_; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * width;
        if (!wholePictureChanged_ &&
            std::equal(indices_.begin() + static_cast<std::ptrdiff_t>(start),
                       indices_.begin() + static_cast<std::ptrdiff_t>(start + width),
                       shown_.begin() + static_cast<std::ptrdiff_t>(start))) {
            continue;
        }
        firstRow = std::min(firstRow, row);
        lastRow = row;
        for (std::size_t i = start; i < start + width; ++i) {
            if (wholePictureChanged_ || indices_[i] != shown_[i]) {
                const uint32_t colour = colours_[indices_[i]];
                rgba_[i * 4] = static_cast<uint8_t>(colour >> 16);
                rgba_[i * 4 + 1] = static_cast<uint8_t>(colour >> 8);
                rgba_[i * 4 + 2] = static_cast<uint8_t>(colour);
                rgba_[i * 4 + 3] = 255;
                shown_[i] = indices_[i];
            }
        }
    }
    wholePictureChanged_ = false;
    if (lastRow >= firstRow) {
        dovrin_page_show(rgba_.data(), width_, height_, firstRow, lastRow - firstRow + 1);
    }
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
