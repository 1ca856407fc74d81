// The window host's window, input, waiting and messages.
#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/common/pc_keys.h"
#include "host/sdl/message_bar.h"
#include "host/sdl/sdl_startup.h"
#include "host/sdl/stop_signals.h"

namespace dovrin {

namespace {

constexpr double kPumpIntervalSeconds = 0.002;  // how often a busy shell's polls ask SDL
constexpr int kLongestWaitMilliseconds = 1000;  // a wait for ever wakes this often
// What a quiet poll adds to the clock: less than any pass takes, so that a busy shell's
// clock never runs ahead of the real one (a wait would then pay the difference).
constexpr double kQuietPollSeconds = 1e-10;
// Polls between two looks at the real clock, as many as take a quarter to a whole
// millisecond: a counting loop's hundreds of thousands of passes, a drawing loop's few.
constexpr RealClockTerms::Stretch kQuietStretch{32, 1 << 21, 0.00025, 0.001};
// A show comes at least this share of the refresh interval after the one before.
constexpr double kEarliestShowShare = 0.5;
// A button is down for the shell at least this long, so that a quick click (a tap on a touch
// pad, a click from a tool) is not pressed and released between two looks at the mouse.
constexpr double kShortestPressSeconds = 0.05;

// The local time of day now, in seconds after midnight.
double timeOfDayNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The broken-down time has whole seconds, so the part below a second is added from the clock
    // itself: a quarter second after 03:15:02 gives 11702.25.
    const double fraction =
        std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds))
            .count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::tm localNow() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The PC key that a key of the window's keyboard types, when it types no printable
// character (text comes as text events).
std::optional<PcKey> pcKeyOf(SDL_Keycode key) {
    static constexpr std::array<std::pair<SDL_Keycode, std::string_view>, 15> kNames = {{
        {SDLK_ESCAPE, "ESC"},
        {SDLK_TAB, "TAB"},
        {SDLK_RETURN, "ENTER"},
        {SDLK_KP_ENTER, "ENTER"},
        {SDLK_BACKSPACE, "BACKSPACE"},
        {SDLK_UP, "UP"},
        {SDLK_DOWN, "DOWN"},
        {SDLK_LEFT, "LEFT"},
        {SDLK_RIGHT, "RIGHT"},
        {SDLK_HOME, "HOME"},
        {SDLK_END, "END"},
        {SDLK_PAGEUP, "PGUP"},
        {SDLK_PAGEDOWN, "PGDN"},
        {SDLK_INSERT, "INS"},
        {SDLK_DELETE, "DEL"},
    }};
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return findPcKey("F" + std::to_string(1 + (key - SDLK_F1)));
    }
    for (const auto& [code, name] : kNames) {
        if (code == key) {
            return findPcKey(name);
        }
    }
    return std::nullopt;
}

}  // namespace

SdlHost::SdlHost(const WindowOptions& options, RunnerChoice runner)
    : options_(options),
      runner_(std::move(runner)),
      start_(std::chrono::steady_clock::now()),
      clock_(kQuietPollSeconds, kQuietStretch),
      startTimeOfDaySeconds_(timeOfDayNow()) {
    if (options_.watch) {
        watcher_.emplace(options_.driveFolder.value_or("."));
    }
    // Nearest-neighbour scaling keeps the pixels sharp; without the automatic capture the
    // pointer leaves the window freely even with a button held.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The stop signals are the host's own (StopSignals), SIGTERM and SIGINT among them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The subsystems count their users, so a second host (in a test) does not end the first's.
    startVideo();

    openWindow();
    if (!options_.mute) {
        startSound();
    }
    if (options_.recordFile) {
        startRecording();
    }
    // A black window until the shell offers its first frame.
    frame_.width = kBaseViewWidth;
    frame_.height = kBaseViewHeight;
    frame_.pixels.assign(static_cast<std::size_t>(kBaseViewWidth) * kBaseViewHeight, 0);
    pictureWaiting_ = true;
    showPicture(realSeconds());
}

void SdlHost::openWindow() {
    int scale = options_.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = SDL_Rect{0, 0, kBaseViewWidth * 2, kBaseViewHeight * 2};
    }
    if (scale == 0) {
        // Leave room for the window's frame and title.
        scale = largestWholeScale(usable.w, usable.h - 64);
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        refreshSeconds_ = 1.0 / mode.refresh_rate;
    }

    const Uint32 flags = SDL_WINDOW_RESIZABLE;
    window_ =
        SDL_CreateWindow(MessageLine::kPlainTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kBaseViewWidth * scale, kBaseViewHeight * scale, flags);
    if (window_ == nullptr) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("cannot open a window: " + why);
    }
    SDL_SetWindowMinimumSize(window_, kBaseViewWidth / 2, kBaseViewHeight / 2);
    try {
        canvas_.emplace(window_);
    } catch (const WindowError&) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    if (options_.fullscreen) {
        fullScreen_.toggle(window_);
    }
}

void SdlHost::startSound() {
    silenceAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "dovrin: no sound: " << SDL_GetError() << "\n";
    } else {
        audioStarted_ = true;
        speaker_ =
            std::make_unique<SdlSpeaker>(options_.volumePercent, [this] { return realSeconds(); });
        if (!speaker_->open()) {
            std::cerr << "dovrin: no sound: " << speaker_->error() << "\n";
            speaker_.reset();
        }
    }
}

void SdlHost::startRecording() {
    recordStream_.open(*options_.recordFile, std::ios::binary | std::ios::trunc);
    if (!recordStream_) {
        std::cerr << "dovrin: cannot write the input timeline " << *options_.recordFile << "\n";
    } else {
        recordStream_ << "# input of a dovrin session, for dovrin-headless --events\n";
        inputRecorder_.emplace(recordStream_);
    }
}

// Things end before what they rest on: the recordings while the clock and streams exist, the
// speaker before the audio subsystem, the canvas before its window.
SdlHost::~SdlHost() {
    finishSession();
    speaker_.reset();
    canvas_.reset();
    SDL_DestroyWindow(window_);
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A second call does nothing: a finished recording is no longer active and the recorder is reset.
void SdlHost::finishSession() {
    const double now = realSeconds();
    if (recording_.active()) {
        const std::filesystem::path path = recording_.path();
        if (recording_.finish(now)) {
            std::cout << "Saved the recording " << path.string() << std::endl;
        } else {
            std::cerr << "dovrin: cannot write the recording " << path.string() << ": "
                      << recording_.error() << "\n";
        }
    }
    if (inputRecorder_) {
        inputRecorder_->finish(now);
        inputRecorder_.reset();
        // Closing writes out what is still buffered, so the stream is checked afterwards; a full
        // disk may show only here.
        recordStream_.close();
        if (!recordStream_) {
            std::cerr << "dovrin: cannot write the input timeline " << *options_.recordFile << "\n";
        }
    }
}

// Counted from the host's construction on the steady clock, so setting the system's time does not
// move it. Deadlines and shows use these seconds.
double SdlHost::realSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The shell reads clock_, which is first brought up to the real time.
double SdlHost::monotonicSeconds() {
    followRealClock(realSeconds(), QuietPolls::Keep);
    return clock_.nowSeconds();
}

void SdlHost::followRealClock(double nowSeconds, QuietPolls polls) {
    clock_.follow(nowSeconds, !pending_.empty() || stopAsked(), polls);
}

bool SdlHost::stopAsked() const {
    return stopped_ || StopSignals::received() != 0;
}

void SdlHost::checkStopped() const {
    if (stopAsked()) {
        throw HostStopped("the window was closed");
    }
}

std::optional<InputEvent> SdlHost::pollInput() {
    const double now = realSeconds();
    if (now >= nextPumpSeconds_) {
        nextPumpSeconds_ = now + kPumpIntervalSeconds;
        pumpEvents(InputUse::Deliver);
        presentIfDue(now);
        expireTitle(now);
    }
    std::optional<InputEvent> event;
    if (!pending_.empty() && heldUntil(now) <= now) {
        event = pending_.front();
        pending_.pop_front();
        const auto bit = static_cast<uint16_t>(event->button);
        switch (event->kind) {
            case InputKind::Key:
                break;
            case InputKind::MouseMove:
                shellPointer_ = ScreenPoint{event->x, event->y};
                break;
            case InputKind::MouseButtonDown:
                releaseNotBefore_[buttonIndex(event->button)] = now + kShortestPressSeconds;
                shellButtons_ = static_cast<uint16_t>(shellButtons_ | bit);
                break;
            case InputKind::MouseButtonUp:
                shellButtons_ = static_cast<uint16_t>(shellButtons_ & ~bit);
                break;
        }
        if (inputRecorder_) {
            inputRecorder_->record(now, *event);
        }
    }
    followRealClock(now, QuietPolls::Open);
    checkStopped();
    checkRestart(now);
    return event;
}

// Returns at the deadline or as soon as the front event may be taken. It leaves the event in the
// queue for pollInput().
void SdlHost::waitUntil(double deadlineSeconds) {
    // SDL's event wait looks at the window's events before it sleeps, so input that came
    // meanwhile ends the wait at once.
    for (;;) {
        const double now = realSeconds();
        followRealClock(now, QuietPolls::Keep);
        checkStopped();
        checkRestart(now);
        const double held = heldUntil(now);
        // Queued input ends the wait unless it is a release still held back.
        if (!pending_.empty() && held <= now) {
            return;
        }
        presentIfDue(now);
        expireTitle(now);
        // Tested after the picture and title had their turn, so even a deadline already past lets
        // them advance.
        if (now >= deadlineSeconds) {
            return;
        }
        double wakeSeconds = std::min(deadlineSeconds, messageLine_.endSeconds());
        if (!pending_.empty()) {
            wakeSeconds = std::min(wakeSeconds, held);
        }
        // Only with a picture waiting: otherwise a show time long past would cut the sleep to 1
        // millisecond over and over.
        if (pictureWaiting_) {
            wakeSeconds = std::min(wakeSeconds, nextShowSeconds_);
        }
        wakeSeconds = std::min(wakeSeconds, restartWakeSeconds());
        // Rounding up keeps the sleep from ending just short of the time and going round again:
        // 0.3 milliseconds become 1. An infinite wait is clamped to 1000 before the conversion, as
        // infinity has no int value.
        const double waitMilliseconds = std::ceil((wakeSeconds - now) * 1000);
        const int timeout = static_cast<int>(
            std::clamp(waitMilliseconds, 1.0, static_cast<double>(kLongestWaitMilliseconds)));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) != 0) {
            handleEvent(event, InputUse::Deliver);
            // The wait takes one event; the others that came with it are fetched before the loop
            // looks at the queue.
            pumpEvents(InputUse::Deliver);
        }
    }
}

// The time from which the front event may be taken. Anything but a button release gives nowSeconds
// itself, so the callers' comparison with now holds at once.
double SdlHost::heldUntil(double nowSeconds) const {
    if (pending_.empty() || pending_.front().kind != InputKind::MouseButtonUp) {
        return nowSeconds;
    }
    return releaseNotBefore_[buttonIndex(pending_.front().button)];
}

void SdlHost::pumpEvents(InputUse use) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handleEvent(event, use);
    }
}

void SdlHost::handleEvent(const SDL_Event& event, InputUse use) {
    switch (event.type) {
        case SDL_QUIT:
            // Only noted here; checkStopped() throws later, outside the event handling.
            stopped_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_LEAVE:
                    // Without capture the window may not hear of a release outside it, and the
                    // shell would go on dragging.
                    releaseButtons(use);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The window's content may be lost although the picture is the same, so all of
                    // it is redrawn, and at once: a show time of 0 is always due.
                    pictureWaiting_ = true;
                    redrawWhole_ = true;
                    nextShowSeconds_ = 0;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            handleKeyDown(event.key, use);
            break;
        case SDL_TEXTINPUT:
            handleText(event.text.text, use);
            break;
        case SDL_MOUSEMOTION:
            handleMotion(event.motion.x, event.motion.y, use);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handleButton(event.button, use);
            break;
        default:
            break;
    }
}

void SdlHost::handleKeyDown(const SDL_KeyboardEvent& key, InputUse use) {
    const SDL_Keycode code = key.keysym.sym;
    const Uint16 modifiers = key.keysym.mod;
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0) {
        if (key.repeat == 0) {
            toggleFullscreen();
        }
        return;
    }
    if (code == SDLK_r && (modifiers & KMOD_CTRL) != 0) {
        if (key.repeat == 0) {
            requestRestart();
        }
        return;
    }
    if (code == SDLK_F12) {
        if (key.repeat == 0) {
            if ((modifiers & KMOD_SHIFT) != 0) {
                toggleRecording();
            } else {
                saveScreenshot();
            }
        }
        return;
    }
    if (const std::optional<PcKey> pcKey = pcKeyOf(code)) {
        deliverKey(KeyStroke{pcKey->ascii, pcKey->scanCode}, use);
    }
}

void SdlHost::handleText(const char* text, InputUse use) {
    // Text comes in UTF-8; the PC's keyboard gives ASCII, so other characters are left out.
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // Every byte of a multi-byte UTF-8 character is above 127, so such a character vanishes
        // whole and leaves no stray bytes.
        if (byte >= 32 && byte < 127) {
            deliverKey(KeyStroke{byte, 0}, use);
        }
    }
}

ViewRect SdlHost::windowView() const {
    int width = 0;
    int height = 0;
    // Mouse events use window coordinates, so this rectangle comes from the window's size, while
    // showPicture() works from the canvas's output size.
    SDL_GetWindowSize(window_, &width, &height);
    return letterboxRect(width, height);
}

void SdlHost::handleMotion(int windowX, int windowY, InputUse use) {
    const ScreenPoint point =
        windowToScreen(windowX, windowY, windowView(), frame_.width, frame_.height);
    // In an enlarged picture several window positions fall on one screen pixel; at scale 3, moving
    // within its 3 by 3 block gives no event.
    if (point.x == pointer_.x && point.y == pointer_.y) {
        return;
    }
    pointer_ = point;
    // A hidden arrow needs no redraw when it moves.
    if (frame_.pointerVisible) {
        pictureWaiting_ = true;
    }
    InputEvent event;
    event.kind = InputKind::MouseMove;
    event.x = point.x;
    event.y = point.y;
    deliver(event, use);
}

void SdlHost::handleButton(const SDL_MouseButtonEvent& button, InputUse use) {
    MouseButton which = MouseButton::Left;
    if (button.button == SDL_BUTTON_RIGHT) {
        which = MouseButton::Right;
    } else if (button.button != SDL_BUTTON_LEFT) {
        return;
    }
    // The position goes first, so the shell sees the click where it happened even if no motion
    // event preceded it.
    handleMotion(button.x, button.y, use);
    const auto bit = static_cast<uint16_t>(which);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // Drops a press of a button already held and a release of one that is not. After leaving the
    // window released the button for the shell, the real release that follows is ignored here.
    if (down == ((buttonsHeld_ & bit) != 0)) {
        return;
    }
    buttonsHeld_ = static_cast<uint16_t>(down ? buttonsHeld_ | bit : buttonsHeld_ & ~bit);
    InputEvent event;
    event.kind = down ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
    event.button = which;
    deliver(event, use);
}

void SdlHost::releaseButtons(InputUse use) {
    for (MouseButton which : {MouseButton::Left, MouseButton::Right}) {
        const auto bit = static_cast<uint16_t>(which);
        if ((buttonsHeld_ & bit) != 0) {
            // The held state is cleared even when the event is discarded, so it keeps matching the
            // mouse.
            buttonsHeld_ = static_cast<uint16_t>(buttonsHeld_ & ~bit);
            InputEvent event;
            event.kind = InputKind::MouseButtonUp;
            event.button = which;
            deliver(event, use);
        }
    }
}

void SdlHost::deliverKey(KeyStroke key, InputUse use) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.key = key;
    deliver(event, use);
}

void SdlHost::deliver(const InputEvent& event, InputUse use) {
    const bool button =
        event.kind == InputKind::MouseButtonDown || event.kind == InputKind::MouseButtonUp;
    const auto bit = static_cast<uint16_t>(event.button);
    // Input while a program runs is the program's, but the release of a press the shell was
    // handed is the shell's: dropped, the shell would hold the button for ever and take the
    // click again and again.
    const bool releaseOfShellPress =
        event.kind == InputKind::MouseButtonUp && (deliveredButtons_ & bit) != 0;
    if (use == InputUse::Discard && !releaseOfShellPress) {
        return;
    }
    if (button) {
        deliveredButtons_ = static_cast<uint16_t>(event.kind == InputKind::MouseButtonDown
                                                      ? deliveredButtons_ | bit
                                                      : deliveredButtons_ & ~bit);
    }
    // Moves the shell has not taken yet are merged: only the newest position counts.
    if (event.kind == InputKind::MouseMove && !pending_.empty() &&
        pending_.back().kind == InputKind::MouseMove) {
        pending_.back() = event;
        return;
    }
    pending_.push_back(event);
}

// Takes the shell's frame and shows it if its turn has come. Otherwise it stays in frame_, and a
// later poll or wait shows it or a newer one.
void SdlHost::presentFrame(const FrameView& frame) {
    checkStopped();
    const int oldWidth = frame_.width;
    const int oldHeight = frame_.height;
    // Overwrites frame_, size included, which is why the old size was read before.
    changes_.take(frame, frame_);
    if ((frame_.width != oldWidth || frame_.height != oldHeight) && oldWidth > 0 && oldHeight > 0) {
        // A new mode: the pointer stays over the same spot of the picture, in the new mode's
        // pixels.
        const ScreenPoint old = pointer_;
        InputEvent event;
        event.kind = InputKind::MouseMove;
        // From 320 to 640 columns, x 160 becomes 160 * 640 / 320 = 320. The shell gets the place
        // as a move, since the mouse itself did not stir.
        event.x = static_cast<int16_t>(old.x * frame_.width / oldWidth);
        event.y = static_cast<int16_t>(old.y * frame_.height / oldHeight);
        pointer_ = ScreenPoint{event.x, event.y};
        deliver(event, InputUse::Deliver);
    }
    pictureWaiting_ = true;
    presentIfDue(realSeconds());
}

void SdlHost::presentIfDue(double nowSeconds) {
    if (pictureWaiting_ && nowSeconds >= nextShowSeconds_) {
        showPicture(nowSeconds);
    }
}

// With a refresh of 0.020, a turn at 1.000 shown at 1.004 puts the next at max(1.020, 1.014) =
// 1.020, so the pace holds. After a pause, a show at 5.000 gives 5.010: half an interval is always
// kept, and missed turns are not made up.
void SdlHost::showPicture(double nowSeconds) {
    pictureWaiting_ = false;
    // Shows keep to the display's pace: a picture offered a little before its turn, as a
    // frame drawn at that pace is now and then, is shown at once rather than in a wait of
    // its own, and one offered late does not put the next turn off by a whole interval.
    nextShowSeconds_ = std::max(nextShowSeconds_ + refreshSeconds_,
                                nowSeconds + refreshSeconds_ * kEarliestShowShare);
    // The pointer is drawn where the host last saw it, so it moves with the hand even while
    // the shell is busy; the shell says whether it shows.
    FrameCopy& frame = frame_;
    frame.pointerX = pointer_.x;
    frame.pointerY = pointer_.y;
    // Comes after the pointer is set, so the recording has the arrow where the window shows it.
    if (recording_.active()) {
        recording_.addFrame(frame, nowSeconds);
    }

    if (frame.width <= 0 || frame.height <= 0) {
        return;
    }
    // Depends on picture_ still being what the previous update left; other code must not write to
    // it. The runs belong to changes_ and hold until its next update.
    const std::vector<RowRun>& runs = changes_.update(frame, picture_);
    const OutputSize output = canvas_->outputSize();
    const ViewRect view = letterboxRect(output.width, output.height);
    // Two separate questions: an uncovered window needs drawing in full although no pixel of the
    // picture changed.
    const bool windowWhole = redrawWhole_ || changes_.whole();
    messageSquares_.clear();
    // New or expired messages set redrawWhole_, so a canvas that draws into the window gets the
    // text whenever it changes; at other shows its list may stay empty.
    if (windowWhole || !canvas_->drawsIntoWindow()) {
        layMessageSquares(output, view);
    }
    canvas_->show(PictureView{picture_.data(), frame.width, frame.height}, runs, changes_.whole(),
                  windowWhole, view, messageSquares_);
    redrawWhole_ = false;
}

void SdlHost::holdLastPicture(double seconds) {
    const double end = realSeconds() + seconds;
    pictureWaiting_ = true;
    nextShowSeconds_ = 0;
    for (double now = realSeconds(); now < end && !stopAsked(); now = realSeconds()) {
        presentIfDue(now);
        const int timeout = static_cast<int>(std::ceil((end - now) * 1000));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, std::max(timeout, 1)) != 0) {
            handleEvent(event, InputUse::Discard);
            pumpEvents(InputUse::Discard);
        }
    }
}

void SdlHost::playTone(const ToneEvent& tone) {
    // Muted, or without a working device, there is no speaker and tones are passed over.
    if (speaker_) {
        speaker_->playTone(tone);
    }
}

void SdlHost::stopTones(double fromSeconds) {
    if (speaker_) {
        speaker_->stopTones(fromSeconds);
    }
}

void SdlHost::showMessage(std::string_view line) {
    std::cerr << line << '\n';
    showInTitle(line);
}

void SdlHost::reportScriptMessage(const ScriptMessage& message) {
    const std::string line = scriptMessageLine(message);
    std::cerr << line << '\n';
    showInTitle(line);
}

// The text also lies in the bars, outside the picture's runs, so the whole window is redrawn to
// replace the old one. The show time is left alone: the message comes at the next turn.
void SdlHost::showInTitle(std::string_view line) {
    messageLine_.show(line, realSeconds());
    SDL_SetWindowTitle(window_, messageLine_.title().c_str());
    pictureWaiting_ = true;  // for the bars
    redrawWhole_ = true;
}

void SdlHost::expireTitle(double nowSeconds) {
    // True just once for a message, so the title is not set again at every poll.
    if (messageLine_.expire(nowSeconds)) {
        SDL_SetWindowTitle(window_, messageLine_.title().c_str());
        pictureWaiting_ = true;
        redrawWhole_ = true;
    }
}

void SdlHost::layMessageSquares(const OutputSize& output, const ViewRect& view) {
    const std::optional<BarText> text =
        layMessageInBars(messageLine_.message(), output.width, output.height, view);
    // No message, or bars too small for one, leaves the list empty.
    if (text) {
        forEachBarTextPixel(*text, [&](int x, int y, int size) {
            messageSquares_.push_back(SDL_Rect{x, y, size, size});
        });
    }
}

// Composed from the newest frame at the picture's own size, without bars or enlargement. It uses a
// separate buffer because changes_ builds on picture_.
void SdlHost::saveScreenshot() {
    frame_.pointerX = pointer_.x;
    frame_.pointerY = pointer_.y;
    std::vector<uint32_t> picture;
    composePicture(frame_, picture);
    const std::filesystem::path path = timestampedName(".", localNow(), ".png");
    if (writePicturePng(path, picture, frame_.width, frame_.height)) {
        std::cout << "Saved the screenshot " << path.filename().string() << std::endl;
    } else {
        std::cerr << "dovrin: cannot write the screenshot " << path.string() << "\n";
    }
}

// The first press starts a file with the current frame, the next one finishes it. The arrow's
// place is set first, as frame_ otherwise has it only from the last take or show.
void SdlHost::toggleRecording() {
    const double now = realSeconds();
    if (recording_.active()) {
        const std::filesystem::path path = recording_.path();
        if (recording_.finish(now)) {
            std::cout << "Saved the recording " << path.filename().string() << std::endl;
        } else {
            std::cerr << "dovrin: cannot write the recording " << path.string() << ": "
                      << recording_.error() << "\n";
        }
        return;
    }
    const std::filesystem::path path = timestampedName(".", localNow(), ".gif");
    frame_.pointerX = pointer_.x;
    frame_.pointerY = pointer_.y;
    if (recording_.start(path, frame_, now)) {
        std::cout << "Recording " << path.filename().string() << " (Shift+F12 stops)" << std::endl;
    } else {
        std::cerr << "dovrin: cannot record " << path.string() << ": " << recording_.error()
                  << "\n";
    }
}

void SdlHost::toggleFullscreen() {
    fullScreen_.toggle(window_);
    pictureWaiting_ = true;
    redrawWhole_ = true;
    // The window's shape has changed, so the redraw does not wait for the next turn.
    nextShowSeconds_ = 0;
}

}  // namespace dovrin
