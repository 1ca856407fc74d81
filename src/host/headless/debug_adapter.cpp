// The debug adapter of dovrin-headless.
#include "host/headless/debug_adapter.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "host/common/bounded_json.h"
#include "host/headless/timeline.h"

namespace dovrin {

namespace {

using nlohmann::json;

constexpr int kShellScope = 100;  // the variables reference of the "Shell" scope
// A script's scopes are numbered slot * 10 + 1 and slot * 10 + 2, so slot 3 has 31 and 32. Slots 1
// to 5 reach 52 at most, below kShellScope, and dividing a reference by 10 gives the slot back.
constexpr int kScopesPerSlot = 10;
constexpr int kIntegerScope = 1;
constexpr int kStringScope = 2;
constexpr uint64_t kPollEvery = 256;  // statements between two looks at the input
constexpr double kReplayLeadSeconds = 0.05;
// The wait in milliseconds of one receive while the run is stopped; the stop signal is asked about
// after a wait that brought no message.
constexpr int kPausedLookMs = 200;
constexpr int kSignalled = 128;  // runHeadless's status after a stop signal, 128 + N  // a stopped
                                 // run looks for stop signals this often
const char* const kFaultFilter = "faults";
// These two texts are what HostStopped carries out of the run. serve() tells the two cases apart
// by goingBack_ and ending_, not by the text.
const char* const kEndedBySession = "the debugger ended the session";
const char* const kGoingBack = "the debugger goes back";

std::string shortestText(double value) {
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::string(text.data(), end) : std::to_string(value);
}

// FNV-1a over the screen's pixels and the palette: the same screen gives the same digest.
std::string screenDigest(const FrameView& frame) {
    uint64_t hash = 1469598103934665603ULL;
    const auto mix = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    // Each side is cast before the product, so the count is worked out in size_t, and a negative
    // side counts as 0 instead of turning into a huge unsigned number.
    const std::size_t count = static_cast<std::size_t>(std::max(frame.width, 0)) *
                              static_cast<std::size_t>(std::max(frame.height, 0));
    // Without pixels the loop makes no step, so the digest then rests on the palette alone, or on
    // the start value when there is no palette either.
    for (std::size_t i = 0; frame.pixels != nullptr && i < count; ++i) {
        mix(frame.pixels[i]);
    }
    if (frame.palette != nullptr) {
        for (const auto& colour : *frame.palette) {
            for (uint8_t component : colour) {
                mix(component);
            }
        }
    }
    std::ostringstream out;
    out << std::hex << hash;
    return out.str();
}

// Strips spaces and tabs only, and gives an empty text for a blank one. The result is a copy, so a
// caller may assign it to the very string the view looks into.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last + 1 - first));
}

// The number must fill the whole text: "12" and "-12" pass, while "12x", " 12", "+12", an empty
// text and a value beyond 64 bits give nullopt.
std::optional<int64_t> wholeNumber(std::string_view text) {
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || at != end || text.empty()) {
        return std::nullopt;
    }
    return number;
}

// The last character tells the type, % for an integer and $ for a string, and at least one
// character stands before it: "n%" passes, "%" and "n" do not. The size is tested first, so back()
// is not asked of an empty name.
bool isVariableName(std::string_view name) {
    if (name.size() < 2 || name.size() > 64 || (name.back() != '%' && name.back() != '$')) {
        return false;
    }
    // isalnum is undefined for a negative char, hence the cast to unsigned char.
    return std::all_of(name.begin(), name.end() - 1, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// A request's sequence number and command, for its response.
int64_t seqOf(const json& request) {
    const auto found = request.find("seq");
    return found != request.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}
// A command that is missing, not a text or longer than 64 bytes counts as empty. handle() refuses
// such a request, and the response does not echo the long text.
std::string commandOf(const json& request) {
    const auto found = request.find("command");
    if (found != request.end() && found->is_string() &&
        found->get_ref<const std::string&>().size() <= 64) {
        return found->get<std::string>();
    }
    return "";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The value a string variable is set to: the text between the quotes when it is quoted.
std::string unquoted(const std::string& value) {
    // A single quote character is shorter than 2 and stays as it is. One pair of quotes goes, and
    // quotes inside the text are kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

// --- framing ---

bool DapChannel::fill(int waitMs) {
    if (closed_) {
        return false;
    }
    // One call reads at most once. False means that no bytes came, either because the wait ran out
    // or because the input is over; closed_ tells the two apart. A wait of 0 only looks, and -1
    // waits without limit.
    pollfd watch{in_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&watch, 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The event flags are not looked at: a hang-up also makes poll report the descriptor, and
        // the read below then shows it as the end of the input.
        if (ready <= 0) {
            return false;
        }
        break;
    }
    std::array<char, 1 << 16> chunk{};
    ssize_t got = 0;
    do {
        got = ::read(in_, chunk.data(), chunk.size());
    } while (got < 0 && errno == EINTR);
    // Zero bytes are the end of the input and a negative count is an error; both close the channel
    // for good.
    if (got <= 0) {
        closed_ = true;
        return false;
    }
    std::size_t start = 0;
    const auto size = static_cast<std::size_t>(got);
    // What is left of a refused oversized message is thrown away before it reaches the buffer.
    // With 100000 bytes to skip, a full chunk of 65536 goes whole and leaves 34464, which are then
    // cut from the start of what comes next.
    if (skipping_ > 0) {
        start = std::min(skipping_, size);
        skipping_ -= start;
    }
    buffer_.append(chunk.data() + start, size - start);
    return true;
}

// Three results are possible: nullopt when more bytes are needed, a frame with a message, and a
// frame with an error text for input that was dropped. In the last two the buffer has moved on, so
// the next call does not meet the same bytes again.
std::optional<DapChannel::Frame> DapChannel::takeFrame() {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (buffer_.size() > kLongestHeader) {
            // No header ends here: the input up to the last possible start of one is dropped.
            const std::size_t next = buffer_.find("Content-Length", 1);
            // The search starts at 1, so at least one byte goes even when the buffer itself begins
            // with "Content-Length"; otherwise the same bad start would be found again on the next
            // call.
            buffer_.erase(0, next == std::string::npos ? buffer_.size() : next);
            return Frame{std::nullopt, "a header without its end"};
        }
        return std::nullopt;
    }
    if (end > kLongestHeader) {
        buffer_.erase(0, end + 4);
        return Frame{std::nullopt, "a header longer than 1024 bytes"};
    }
    std::optional<std::size_t> length;
    std::istringstream headers(buffer_.substr(0, end));
    std::string line;
    bool bad = false;
    while (std::getline(headers, line)) {
        // getline splits at the line feed and leaves the carriage return on the line. The last
        // header has none, since the text was cut before the closing blank line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        constexpr std::string_view kLength = "Content-Length:";
        // The header's name must match in upper and lower case. Other headers are passed over, and
        // of several good lengths the last one counts.
        if (line.compare(0, kLength.size(), kLength) == 0) {
            const std::string digits = trimmed(std::string_view(line).substr(kLength.size()));
            // At most 9 characters are accepted, which keeps the length below 1000000000, so the
            // sums with the header's size further down cannot overflow.
            const std::optional<int64_t> number =
                digits.size() <= 9 ? wholeNumber(digits) : std::nullopt;
            if (!number || *number < 0) {
                bad = true;
            } else {
                length = static_cast<std::size_t>(*number);
            }
        }
    }
    if (bad || !length) {
        buffer_.erase(0, end + 4);
        return Frame{std::nullopt, "a message without a good Content-Length"};
    }
    if (*length > kLargestMessage) {
        // The body's bytes that have come already are erased here, and the rest is left to fill().
        // For a length of 5000000 with 60000 bytes held, 60000 are erased and skipping_ becomes
        // 4940000. Without this the rest of the body would be read as headers.
        const std::size_t held = buffer_.size() - (end + 4);
        const std::size_t dropped = std::min(held, *length);
        buffer_.erase(0, end + 4 + dropped);
        skipping_ = *length - dropped;
        return Frame{std::nullopt, "a message larger than 4 MB is refused"};
    }
    // The body has not come whole. The buffer stays untouched, and the header is parsed again on
    // the next call.
    if (buffer_.size() < end + 4 + *length) {
        return std::nullopt;
    }
    const std::string body = buffer_.substr(end + 4, *length);
    // The message leaves the buffer before it is parsed, so one that turns out bad is used up and
    // the next starts at its own header.
    buffer_.erase(0, end + 4 + *length);
    bool tooDeep = false;
    json message = parseBoundedJson(body, kDeepestNesting, tooDeep);
    if (tooDeep) {
        return Frame{std::nullopt, "the message nests deeper than 64 levels"};
    }
    if (message.is_discarded() || !message.is_object()) {
        return Frame{std::nullopt, "the message is no JSON object"};
    }
    return Frame{std::move(message), ""};
}

// Messages already in the buffer are handed out before the input is read, also after the input has
// closed. waitMs holds for one read, so a message that comes in pieces can take longer than that
// in total.
std::optional<DapChannel::Frame> DapChannel::receive(int waitMs) {
    for (;;) {
        if (std::optional<Frame> frame = takeFrame()) {
            // One good message sets the count back, so only an unbroken row of bad ones closes the
            // channel. The last bad frame is still returned and can be answered; with the buffer
            // cleared and closed_ set, later calls give nullopt.
            badInARow_ = frame->message ? 0 : badInARow_ + 1;
            if (badInARow_ >= kMostBadFramesInARow) {
                closed_ = true;
                buffer_.clear();
            }
            return frame;
        }
        if (!fill(waitMs)) {
            return std::nullopt;
        }
    }
}

void DapChannel::send(json message) {
    // The number is given here, where the text is written, so the sequence numbers rise in the
    // order the messages go out.
    message["seq"] = ++seq_;
    // Bytes that are not valid UTF-8 are written as the replacement character. By default dump()
    // throws on them, and a script's text or a file name may hold such bytes.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Content-Length counts the bytes of the body, not its characters, and size() gives just that.
    const std::string text = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t written = 0;
    // write may take only part of the text, so it goes on from where the last call ended. A
    // failure marks the channel closed, which the reading side then sees as an editor that went
    // away.
    while (written < text.size()) {
        const ssize_t put = ::write(out_, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            closed_ = true;
            return;
        }
        written += static_cast<std::size_t>(put);
    }
}

// --- the session ---

void DebugAdapter::respond(const json& request, json body) {
    channel_.send({{"type", "response"},
                   {"request_seq", seqOf(request)},
                   {"command", commandOf(request)},
                   {"success", true},
                   {"body", std::move(body)}});
}

// This also works without a usable request: for an empty object the response names request 0 and
// an empty command.
void DebugAdapter::refuse(const json& request, const std::string& why) {
    channel_.send({{"type", "response"},
                   {"request_seq", seqOf(request)},
                   {"command", commandOf(request)},
                   {"success", false},
                   {"message", why}});
}

void DebugAdapter::event(const std::string& name, json body) {
    channel_.send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

// Both the running and the stopped state pass their messages through here. The result matters to
// stopHere(), which waits for anything other than None; while the run goes on the callers drop it
// and look at ending_ instead.
DebugAdapter::Resume DebugAdapter::handle(const DapChannel::Frame& frame, bool stopped) {
    if (!frame.message) {
        refuse(json::object(), frame.error);
        return Resume::None;
    }
    const json& message = *frame.message;
    if (message.value("type", "") != "request" || commandOf(message).empty()) {
        refuse(message, "a request needs its type \"request\" and a command");
        return Resume::None;
    }
    try {
        const Resume resume = request(message, stopped);
        // A request during the run, such as a breakpoint or a pause, can change whether statements
        // must be watched. While stopped this is left to the end of stopHere(), once it is known
        // how the run goes on.
        if (!stopped) {
            updateWatch();
        }
        return resume;
    } catch (const json::exception& error) {
        // json::exception is itself a std::exception, so its handler has to come first. It catches
        // a missing argument or one of the wrong type from at(), get() and value(), which lets
        // request() read arguments without testing them one by one.
        refuse(message, std::string("bad arguments: ") + error.what());
    } catch (const std::exception& error) {
        refuse(message, error.what());
    }
    return Resume::None;
}

void DebugAdapter::takeArrivedMessages() {
    while (ending_ == Ending::None) {
        // A wait of 0 takes what has arrived and does not hold up the run. The loop also stops
        // once the session is ending, so requests behind a disconnect stay unread here.
        std::optional<DapChannel::Frame> frame = channel_.receive(0);
        if (!frame) {
            break;
        }
        handle(*frame, false);
    }
    // An editor that went away counts as a disconnect, but it does not replace an ending that was
    // asked for already.
    if (channel_.closed() && ending_ == Ending::None) {
        ending_ = Ending::Disconnect;
    }
}

// Answers one request and says how a stopped run goes on. None keeps it stopped; Continue, Step,
// Back and End leave the loop in stopHere().
DebugAdapter::Resume DebugAdapter::request(const json& message, bool stopped) {
    const std::string command = commandOf(message);
    // Missing arguments become an empty object: value() then gives its defaults, and at() throws,
    // which handle() turns into a refusal.
    const json arguments = message.contains("arguments") && message["arguments"].is_object()
                               ? message["arguments"]
                               : json::object();
    // shell_ is set by attach() and cleared by serve() after each run, so it is null before the
    // run and after it.
    const bool running = shell_ != nullptr;
    if (command == "initialize") {
        respond(message,
                {{"supportsConfigurationDoneRequest", true},
                 {"supportsConditionalBreakpoints", true},
                 {"supportsHitConditionalBreakpoints", true},
                 {"supportsSetVariable", true},
                 {"supportsStepBack", true},
                 {"supportsEvaluateForHovers", true},
                 {"supportsTerminateRequest", true},
                 {"exceptionBreakpointFilters",
                  json::array({{{"filter", kFaultFilter},
                                {"label", "Script faults"},
                                {"description",
                                 "Stop where a script reports a fault, such as a variable not "
                                 "dimmed or a label not found"},
                                {"default", false}}})}});
        return Resume::None;
    }
    if (command == "launch") {
        if (launched_) {
            refuse(message, "the session has launched its run already");
            return Resume::None;
        }
        std::string error;
        launch(arguments, error);
        if (!error.empty()) {
            refuse(message, error);
            return Resume::None;
        }
        // Set only after a launch that was accepted, so the editor may try again after a refused
        // one.
        launched_ = true;
        respond(message);
        // In the debug adapter protocol this event tells the editor that breakpoints can be sent
        // now; configurationDone follows them. It goes out after the launch has stored its
        // settings.
        event("initialized");
        return Resume::None;
    }
    if (command == "attach") {
        refuse(message, "attach is not offered: launch the run");
        return Resume::None;
    }
    if (command == "configurationDone") {
        // serve() starts the run once both launched_ and configured_ are set, in whichever order
        // they come.
        configured_ = true;
        respond(message);
        return Resume::None;
    }
    if (command == "setBreakpoints") {
        respond(message, setBreakpoints(arguments));
        return Resume::None;
    }
    if (command == "setExceptionBreakpoints") {
        // The request carries the whole list of filters, so one that does not name the fault
        // filter switches the stops at faults off.
        faultsArmed_ = false;
        for (const json& filter : arguments.value("filters", json::array())) {
            faultsArmed_ = faultsArmed_ || (filter.is_string() && filter == kFaultFilter);
        }
        respond(message);
        return Resume::None;
    }
    if (command == "threads") {
        respond(message, {{"threads", threads()}});
        return Resume::None;
    }
    if (command == "disconnect" || command == "terminate") {
        respond(message);
        // The first ending asked for stands; a second request is answered but changes nothing.
        if (ending_ == Ending::None) {
            ending_ = command == "disconnect" ? Ending::Disconnect : Ending::Terminate;
        }
        return Resume::End;
    }
    if (command == "pause") {
        // A pause while the run is stopped is answered and otherwise ignored, since the flag would
        // stop the run again at its first statement after going on. Sent before the run, it stops
        // the run at the first statement.
        if (!stopped) {
            pausePending_ = true;
        }
        respond(message);
        return Resume::None;
    }
    const int thread = arguments.value("threadId", stoppedSlot_);
    // These commands read through shell_, so they are refused here while it is null; the code
    // below can rely on it.
    if (command == "stackTrace" || command == "scopes" || command == "variables" ||
        command == "evaluate" || command == "setVariable") {
        if (!running) {
            refuse(message, "the run has not started or has ended");
            return Resume::None;
        }
    }
    if (command == "stackTrace") {
        if (thread < 1 || thread > 5) {
            refuse(message, "no such thread");
            return Resume::None;
        }
        respond(message, stackTrace(thread));
        return Resume::None;
    }
    if (command == "scopes") {
        // A script has one frame, and the frame's id is its slot. For frame 2 the references below
        // are 21 and 22 for its variables and 100 for the shell's values.
        const int frame = arguments.value("frameId", stoppedSlot_);
        if (frame < 1 || frame > 5) {
            refuse(message, "no such frame");
            return Resume::None;
        }
        respond(message,
                {{"scopes",
                  json::array({{{"name", "Integers"},
                                {"variablesReference", frame * kScopesPerSlot + kIntegerScope},
                                {"expensive", false}},
                               {{"name", "Strings"},
                                {"variablesReference", frame * kScopesPerSlot + kStringScope},
                                {"expensive", false}},
                               {{"name", "Shell"},
                                {"variablesReference", kShellScope},
                                {"expensive", false}}})}});
        return Resume::None;
    }
    if (command == "variables") {
        respond(message, {{"variables", variables(arguments.at("variablesReference").get<int>())}});
        return Resume::None;
    }
    if (command == "evaluate") {
        const int frame = arguments.value("frameId", stoppedSlot_);
        const std::string expression = trimmed(arguments.at("expression").get<std::string>());
        std::optional<json> result = evaluate(frame, expression);
        if (!result) {
            refuse(message, "\"" + expression.substr(0, 64) +
                                "\" is no variable of the script "
                                "or value of the shell");
            return Resume::None;
        }
        respond(message, *result);
        return Resume::None;
    }
    if (command == "setVariable") {
        // A change is stored with the pass of the stop, at which a replay sets it again. A running
        // script has no such fixed place.
        if (!stopped) {
            refuse(message, "a variable is set while the run is stopped");
            return Resume::None;
        }
        const int reference = arguments.at("variablesReference").get<int>();
        const std::string name = arguments.at("name").get<std::string>();
        const std::string given = trimmed(arguments.at("value").get<std::string>());
        const int slot = reference / kScopesPerSlot;
        if (reference == kShellScope || slot < 1 || slot > 5) {
            refuse(message, "only the scripts' variables can be set");
            return Resume::None;
        }
        // Quotes are taken off for a string variable only; the value of an integer variable goes
        // on as it was typed.
        const std::string value = name.empty() || name.back() != '$' ? given : unquoted(given);
        if (changes_.size() >= kMostChanges) {
            refuse(message, "at most 1024 variables are set in one session");
            return Resume::None;
        }
        const std::string error = shell_->setScriptVariable(slot, name, value);
        if (!error.empty()) {
            refuse(message, error);
            return Resume::None;
        }
        // Recorded after the shell has accepted the value, so the replay list holds no refused
        // change. The pass says where to set it again, and the seconds tell attach() how early the
        // replay must start watching.
        changes_.push_back({stoppedAt_, stoppedSeconds_, slot, name, value});
        respond(message, {{"value", name.back() == '$' ? quoted(value) : value},
                          {"type", name.back() == '$' ? "string" : "integer"},
                          {"variablesReference", 0}});
        return Resume::None;
    }
    if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut" ||
        command == "stepBack" || command == "reverseContinue") {
        if (!stopped) {
            refuse(message, "the run is not stopped");
            return Resume::None;
        }
        if (command == "stepBack" || command == "reverseContinue") {
            std::string error;
            // The target is looked for before anything is answered, so a refusal leaves the run
            // stopped where it is.
            const std::optional<uint64_t> target = backTarget(command == "reverseContinue", error);
            if (!target) {
                refuse(message, error);
                return Resume::None;
            }
            // The run cannot go backwards. This names the pass to reach; Resume::Back makes
            // stopHere() leave the run, and serve() makes it again up to that pass.
            replayTo_ = *target;
            replayReason_ = command == "stepBack" ? "step" : "breakpoint";
            respond(message);
            return Resume::Back;
        }
        if (command == "continue") {
            respond(message, {{"allThreadsContinued", true}});
            return Resume::Continue;
        }
        // next, stepIn and stepOut do the same here: the run stops at the next statement of the
        // chosen script, while the other scripts run on. A thread outside 1 to 5 falls back to the
        // script that is stopped.
        stepSlot_ = thread >= 1 && thread <= 5 ? thread : stoppedSlot_;
        respond(message);
        return Resume::Step;
    }
    refuse(message, "\"" + command + "\" is not offered");
    return Resume::None;
}

// The outcome is told through error, empty for success; the returned value carries nothing. The
// settings of the session are stored after the last check, so a refused launch leaves them as they
// were.
json DebugAdapter::launch(const json& arguments, std::string& error) {
    std::vector<std::string> words;
    const std::string drive = arguments.value("drive", "");
    if (drive.empty()) {
        error = "launch needs \"drive\", the drive folder";
        return {};
    }
    // The launch is turned into the words of a command line, so options are checked by the same
    // parser that dovrin-headless uses for its own.
    words = {"--drive", drive};
    if (arguments.contains("timeline") && !arguments["timeline"].is_null()) {
        words.push_back("--events");
        words.push_back(arguments["timeline"].get<std::string>());
    }
    if (arguments.contains("args")) {
        const json& more = arguments["args"];
        if (!more.is_array() || more.size() > 64) {
            error = "\"args\" is a list of at most 64 options";
            return {};
        }
        for (const json& word : more) {
            if (!word.is_string() || word == "--dap") {
                error = "\"args\" holds the options of dovrin-headless as texts, without --dap";
                return {};
            }
            words.push_back(word.get<std::string>());
        }
    }
    // The reason a bad option was refused goes back to the editor.
    std::ostringstream said;
    // While the parser runs, std::cerr writes into said. Its own buffer must be put back before
    // said goes away, or later output would go to a destroyed buffer.
    std::streambuf* const before = std::cerr.rdbuf(said.rdbuf());
    const std::optional<HeadlessArguments> parsed = parseHeadlessArguments(words);
    std::cerr.rdbuf(before);
    // Help and version parse well but describe no run, so they are refused like a bad option.
    if (!parsed || parsed->showHelp || parsed->showVersion) {
        const std::string text = said.str();
        error = text.empty() ? "the launch arguments are refused" : text.substr(0, text.find('\n'));
        return {};
    }
    // A timeline that cannot be read is refused now, with its line, not at the start of the
    // run.
    if (parsed->eventsFile) {
        std::ifstream in(*parsed->eventsFile, std::ios::binary);
        if (!in) {
            error = "cannot read the timeline " + *parsed->eventsFile;
            return {};
        }
        try {
            parseTimeline(in, *parsed->eventsFile);
        } catch (const TimelineError& bad) {
            error = bad.what();
            return {};
        }
    }
    arguments_ = *parsed;
    std::error_code failed;
    drive_ = std::filesystem::absolute(arguments_.driveFolder, failed);
    stopOnEntry_ = arguments.value("stopOnEntry", false);
    noDebug_ = arguments.value("noDebug", false);
    return {};
}

// The request lists the breakpoints of one file, and the new list replaces the old one. The
// answers keep the order of the request, one for each breakpoint asked for, with the refused ones
// marked as not verified.
json DebugAdapter::setBreakpoints(const json& arguments) {
    const json source = arguments.value("source", json::object());
    std::string path = source.value("path", "");
    if (path.empty()) {
        path = source.value("name", "");
    }
    // Breakpoints are kept by the bare file name in upper case, so "work/desk/clock.txt" becomes
    // "CLOCK.TXT". breakpointsHit() folds the running script's name in the same way; the two must
    // stay alike or no breakpoint matches.
    const std::string file = asciiUpperCase(std::filesystem::path(path).filename().string());
    std::size_t elsewhere = 0;
    // The file's own old list is left out of the count because it is about to be replaced;
    // counting it would refuse a resent list that fits.
    for (const auto& [name, list] : breakpoints_) {
        if (name != file) {
            elsewhere += list.size();
        }
    }
    // The new list is built aside. If an entry lacks its line, at() throws before breakpoints_ is
    // touched and the old list stays.
    std::vector<Breakpoint> kept;
    json answers = json::array();
    for (const json& asked : arguments.value("breakpoints", json::array())) {
        Breakpoint breakpoint;
        breakpoint.id = nextBreakpointId_++;
        breakpoint.line = asked.at("line").get<int>();
        std::string why;
        if (breakpoint.line < 1 || breakpoint.line > 61) {
            why = "a script keeps its lines 1 to 61 only";
        }
        const std::string condition = trimmed(asked.value("condition", ""));
        if (why.empty() && !condition.empty()) {
            // name op value, the value a whole number, a quoted text or a variable.
            std::size_t at = 0;
            // The name ends at the first character that cannot belong to one, so "n%>10" and "n% >
            // 10" both give "n%".
            while (at < condition.size() &&
                   (std::isalnum(static_cast<unsigned char>(condition[at])) != 0 ||
                    condition[at] == '_' || condition[at] == '%' || condition[at] == '$')) {
                ++at;
            }
            Condition parsed;
            parsed.name = asciiLowerCase(condition.substr(0, at));
            std::string rest = trimmed(std::string_view(condition).substr(at));
            // The longer operators come before the ones they begin with. With "<" tried first, "<=
            // 5" would be split into "<" and "= 5". Two spellings are folded, "==" into "=" and
            // "!=" into "<>", so conditionHolds() knows six operators.
            for (const char* op : {"==", "<>", "!=", "<=", ">=", "=", "<", ">"}) {
                const std::string_view opText(op);
                if (rest.compare(0, opText.size(), opText) == 0) {
                    parsed.op = opText == "==" ? "=" : opText == "!=" ? "<>" : std::string(opText);
                    rest = trimmed(std::string_view(rest).substr(opText.size()));
                    break;
                }
            }
            const bool isString = !parsed.name.empty() && parsed.name.back() == '$';
            // The right side is a quoted text, a 16-bit whole number or another variable. A value
            // such as 40000 is outside the range and is no variable name either, so nothing is set
            // and the condition is refused below.
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
                parsed.text = rest.substr(1, rest.size() - 2);
            } else if (const std::optional<int64_t> number = wholeNumber(rest);
                       number && *number >= -32768 && *number <= 32767) {
                parsed.number = static_cast<int>(*number);
            } else if (isVariableName(rest)) {
                parsed.otherName = asciiLowerCase(rest);
            }
            const bool rightIsString = parsed.text.has_value() || (!parsed.otherName.empty() &&
                                                                   parsed.otherName.back() == '$');
            const bool rightIsNumber =
                parsed.number.has_value() ||
                (!parsed.otherName.empty() && parsed.otherName.back() == '%');
            // Both sides must have one type: n% > 10 and n% = m% pass, a$ = 5 does not.
            // conditionHolds() relies on this check, as it takes the type from the left name's
            // last character alone.
            if (!isVariableName(parsed.name) || parsed.op.empty() ||
                (isString ? !rightIsString : !rightIsNumber)) {
                why =
                    "a condition compares a variable with a value of its type, as n% > 10 or "
                    "a$ = \"yes\"";
            } else {
                breakpoint.condition = parsed;
            }
        }
        const std::string hits = trimmed(asked.value("hitCondition", ""));
        if (why.empty() && !hits.empty()) {
            HitCondition parsed;
            std::string rest = hits;
            for (const char* op : {"==", ">=", "<=", "=", ">", "<", "%"}) {
                const std::string_view opText(op);
                if (rest.compare(0, opText.size(), opText) == 0) {
                    parsed.op = opText == "==" ? "=" : std::string(opText);
                    rest = trimmed(std::string_view(rest).substr(opText.size()));
                    break;
                }
            }
            // A bare number means "exactly": "5" stops at the fifth hit, and "%3" at hits 3, 6, 9
            // and so on.
            if (parsed.op.empty()) {
                parsed.op = "=";
            }
            const std::optional<int64_t> count = wholeNumber(rest);
            // A count of 0 after % is refused because breakpointsHit() divides by it.
            if (!count || *count < 0 || (parsed.op == "%" && *count == 0)) {
                why = "a hit count is a number, with =, >, >=, <, <= or % before it";
            } else {
                parsed.count = *count;
                breakpoint.hits = parsed;
            }
        }
        // Breakpoints that were refused take no place in the limit, since kept holds only the
        // accepted ones.
        if (why.empty() && elsewhere + kept.size() >= kMostBreakpoints) {
            why = "at most 256 breakpoints are kept";
        }
        json answer = {{"id", breakpoint.id}, {"verified", why.empty()}, {"line", breakpoint.line}};
        if (!why.empty()) {
            answer["message"] = why;
        } else {
            kept.push_back(std::move(breakpoint));
        }
        answers.push_back(std::move(answer));
    }
    if (kept.empty()) {
        // An empty list must not stay behind: armed() asks only whether breakpoints_ is empty, and
        // a leftover entry would keep each statement watched for nothing.
        breakpoints_.erase(file);
    } else {
        breakpoints_[file] = std::move(kept);
    }
    return {{"breakpoints", std::move(answers)}};
}

json DebugAdapter::threads() const {
    json list = json::array();
    // A thread's id is its slot. Slots without lines are left out, and without a run the list is
    // empty.
    for (int slot = 1; shell_ != nullptr && slot <= 5; ++slot) {
        const ScriptSnapshot script = shell_->scriptSnapshot(slot);
        if (script.lineCount > 0) {
            list.push_back({{"id", slot}, {"name", script.fileName}});
        }
    }
    return list;
}

json DebugAdapter::stackTrace(int slot) const {
    const ScriptSnapshot script = shell_->scriptSnapshot(slot);
    if (script.lineCount == 0) {
        return {{"stackFrames", json::array()}, {"totalFrames", 0}};
    }
    json source = {{"name", script.fileName}};
    std::error_code error;
    // The shell knows the script by its DOS name, so the desk folder is searched for the host file
    // whose name folds to it; its path lets the editor open the source. If none matches or the
    // folder cannot be read, the source has a name only.
    for (const auto& entry : std::filesystem::directory_iterator(drive_ / "desk", error)) {
        if (plainDosName(entry.path().filename().string()) == script.fileName) {
            source["path"] = entry.path().string();
            break;
        }
    }
    // The program counter starts at 0 and the editor's lines at 1, hence pc + 1 below. A counter
    // outside the script's lines shows an empty text instead of reading past them.
    const int16_t pc = script.programCounter;
    const std::string text = pc >= 0 && static_cast<std::size_t>(pc) < script.lines.size()
                                 ? script.lines[static_cast<std::size_t>(pc)]
                                 : "";
    return {{"stackFrames", json::array({{{"id", slot},
                                          {"name", script.fileName + ": " + text.substr(0, 80)},
                                          {"source", source},
                                          {"line", pc + 1},
                                          {"column", 1}}})},
            {"totalFrames", 1}};
}

json DebugAdapter::shellVariables() const {
    const ShellSnapshot shot = shell_->snapshot();
    // A variables reference of 0 tells the editor that the value has nothing to unfold.
    const auto entry = [](const std::string& name, const std::string& value) {
        return json{{"name", name}, {"value", value}, {"variablesReference", 0}};
    };
    return json::array({entry("time", shortestText(host_->now())),
                        entry("currentScript", std::to_string(shot.currentScript)),
                        entry("focusedWindow", std::to_string(shot.focusedWindow)),
                        entry("lastKey", quoted(shot.lastKey)),
                        entry("mouseX", std::to_string(shot.mouseX)),
                        entry("mouseY", std::to_string(shot.mouseY)),
                        entry("mouseButtons", std::to_string(shot.mouseButtons)),
                        entry("passes", std::to_string(shot.passes)),
                        entry("screen", screenDigest(shell_->screen()))});
}

json DebugAdapter::variables(int reference) const {
    if (reference == kShellScope) {
        return shellVariables();
    }
    // The reference is taken apart as it was built: 31 is slot 3 and the integer scope. One that
    // fits no slot or scope gives an empty list, not an error.
    const int slot = reference / kScopesPerSlot;
    json list = json::array();
    if (slot < 1 || slot > 5) {
        return list;
    }
    const ScriptSnapshot script = shell_->scriptSnapshot(slot);
    if (reference % kScopesPerSlot == kIntegerScope) {
        for (const auto& [name, value] : script.intVars) {
            list.push_back({{"name", name},
                            {"value", std::to_string(value)},
                            {"type", "integer"},
                            {"variablesReference", 0}});
        }
    } else if (reference % kScopesPerSlot == kStringScope) {
        for (const auto& [name, value] : script.strVars) {
            list.push_back({{"name", name},
                            {"value", quoted(value)},
                            {"type", "string"},
                            {"variablesReference", 0}});
        }
    }
    return list;
}

std::optional<json> DebugAdapter::evaluate(int slot, const std::string& expression) const {
    const std::string name = asciiLowerCase(expression);
    // Script variables are found without regard to case, shell values only by their exact name.
    // The shell's names carry no % or $, so a name of a variable's form that the script lacks ends
    // here without looking among them.
    if (slot >= 1 && slot <= 5 && isVariableName(name)) {
        const ScriptSnapshot script = shell_->scriptSnapshot(slot);
        for (const auto& [declared, value] : script.intVars) {
            if (asciiLowerCase(declared) == name) {
                return json{{"result", std::to_string(value)}, {"variablesReference", 0}};
            }
        }
        for (const auto& [declared, value] : script.strVars) {
            if (asciiLowerCase(declared) == name) {
                return json{{"result", quoted(value)}, {"variablesReference", 0}};
            }
        }
        return std::nullopt;
    }
    for (const json& entry : shellVariables()) {
        if (entry["name"] == expression) {
            return json{{"result", entry["value"]}, {"variablesReference", 0}};
        }
    }
    return std::nullopt;
}

// Finds the pass to go back to, or gives nullopt with the reason. It also sets replaySeconds_, the
// time near which the new run must be watched, and may set scouting_, so call it only when a
// replay is to follow.
std::optional<uint64_t> DebugAdapter::backTarget(bool toBreakpoint, std::string& error) {
    if (driveCopy_ == std::nullopt) {
        error =
            "stepping back makes the run again on a copy of the drive, and " + driveCopyRefused_;
        return std::nullopt;
    }
    if (toBreakpoint) {
        // The stops are searched from the newest. The present stop can be in the list itself, and
        // the strict comparison passes over it.
        for (auto at = breakpointStops_.rbegin(); at != breakpointStops_.rend(); ++at) {
            if (*at < stoppedAt_) {
                replaySeconds_ = 0;  // with breakpoints every statement is watched anyway
                return *at;
            }
        }
        error = "the run made no breakpoint stop before this one";
        return std::nullopt;
    }
    // Entries older than observedSince_ are not used, since statements after them may have gone
    // unwatched. If pass 10 was seen, watching stopped and began again at 500, then going back
    // from 500 to 10 would jump over what ran between.
    for (auto at = history_.rbegin(); at != history_.rend() && at->index >= observedSince_; ++at) {
        if (at->index < stoppedAt_ && at->slot == stoppedSlot_) {
            replaySeconds_ = at->seconds;
            return at->index;
        }
    }
    if (observedSince_ > 0) {
        replaySeconds_ = stoppedSeconds_;
        // The statements were not watched all the way: the run is made again to here, watching
        // them, and goes back from there.
        scouting_ = true;
        return stoppedAt_;
    }
    error = history_.size() < kHistory ? "this is the script's first statement of the run"
                                       : "the run keeps no more than 65536 statements to step "
                                         "back through";
    return std::nullopt;
}

// Says whether the adapter needs to see the statements. A replay counts only once it is near its
// goal. Stops at faults are not asked about here, as they come through message().
bool DebugAdapter::armed() const {
    return (replayTo_ && replayNear_) || pausePending_ || stepSlot_ != 0 || stopOnEntry_ ||
           (!noDebug_ && !breakpoints_.empty());
}

void DebugAdapter::updateWatch() {
    // The shell's watcher is changed only when the answer of armed() has changed, so
    // observedSince_ keeps its value through an unbroken stretch of watching.
    if (shell_ == nullptr || armed() == watching_) {
        return;
    }
    watching_ = !watching_;
    if (watching_) {
        // From this pass on the history has no gaps, which backTarget() depends on.
        observedSince_ = shell_->passes();
    }
    // The shell is given one watcher here. While the adapter holds that place it passes the
    // statements on to trace_; afterwards the trace, if any, takes the place back.
    shell_->watchStatements(watching_ ? this : trace_);
}

// A variable the script does not have, on either side, makes the condition false and is no error.
bool DebugAdapter::conditionHolds(int slot, const Condition& condition) const {
    const ScriptSnapshot script = shell_->scriptSnapshot(slot);
    const auto intOf = [&script](const std::string& name) -> std::optional<int> {
        for (const auto& [declared, value] : script.intVars) {
            if (asciiLowerCase(declared) == name) {
                return value;
            }
        }
        return std::nullopt;
    };
    const auto textOf = [&script](const std::string& name) -> std::optional<std::string> {
        for (const auto& [declared, value] : script.strVars) {
            if (asciiLowerCase(declared) == name) {
                return value;
            }
        }
        return std::nullopt;
    };
    // One comparison serves integers and strings. Strings are compared byte by byte, so upper and
    // lower case differ. The last case stands for >=, the one operator left.
    const auto compare = [&condition](const auto& a, const auto& b) {
        const std::string& op = condition.op;
        return op == "="    ? a == b
               : op == "<>" ? a != b
               : op == "<"  ? a < b
               : op == ">"  ? a > b
               : op == "<=" ? a <= b
                            : a >= b;
    };
    // setBreakpoints() keeps only names that end in % or $, so the name is not empty and anything
    // else than % is a string.
    if (condition.name.back() == '%') {
        const std::optional<int> left = intOf(condition.name);
        const std::optional<int> right =
            condition.number ? condition.number : intOf(condition.otherName);
        return left && right && compare(*left, *right);
    }
    const std::optional<std::string> left = textOf(condition.name);
    const std::optional<std::string> right =
        condition.text ? condition.text : textOf(condition.otherName);
    return left && right && compare(*left, *right);
}

std::vector<int> DebugAdapter::breakpointsHit(int slot, std::string_view fileName, int16_t line) {
    std::vector<int> hit;
    if (breakpoints_.empty() || noDebug_) {
        return hit;
    }
    const auto found = breakpoints_.find(asciiUpperCase(fileName));
    if (found == breakpoints_.end()) {
        return hit;
    }
    for (Breakpoint& breakpoint : found->second) {
        if (breakpoint.line != line + 1 ||
            (breakpoint.condition && !conditionHolds(slot, *breakpoint.condition))) {
            continue;
        }
        // A hit is counted only when the line and the condition both match, and before the hit
        // condition is looked at. For "n% > 10" with "=3", that is the third time the condition
        // held.
        const auto count = static_cast<int64_t>(++breakpoint.hitCount);
        if (breakpoint.hits) {
            const std::string& op = breakpoint.hits->op;
            const int64_t n = breakpoint.hits->count;
            const bool holds = op == "="    ? count == n
                               : op == ">"  ? count > n
                               : op == ">=" ? count >= n
                               : op == "<"  ? count < n
                               : op == "<=" ? count <= n
                                            : count % n == 0;
            if (!holds) {
                continue;
            }
        }
        hit.push_back(breakpoint.id);
    }
    return hit;
}

void DebugAdapter::attach(HeadlessHost& host, ShellFace& shell, StatementWatcher* trace,
                          std::function<bool()> stopAsked) {
    stopAsked_ = std::move(stopAsked);
    host_ = &host;
    shell_ = &shell;
    trace_ = trace;
    // Every statement is watched from the start while anything is armed; with nothing armed
    // the run goes as without the adapter (the trace, if any, watching alone).
    // A replay watches from a little before the first pass it must see (the pass it goes to,
    // a variable set on the way), so that the passes before go as quickly as without it.
    replayNear_ = true;
    if (replayTo_) {
        // Watching has to begin before the earliest change that is to be set again, not only
        // before the goal. With the goal at 12 s and a change made at 7.5 s it begins at 7.45 s; a
        // result of 0 or less means from the start.
        double from = replaySeconds_;
        for (const Change& change : changes_) {
            from = std::min(from, change.seconds);
        }
        from -= kReplayLeadSeconds;
        if (from > 0) {
            replayNear_ = false;
            // From this time armed() counts the replay, and updateWatch() puts the adapter in as
            // the watcher.
            host.scheduleAction(from, [this] {
                replayNear_ = true;
                updateWatch();
            });
        }
    }
    // Set directly and not through updateWatch(), since the shell is new and what watching_ held
    // belonged to the run before.
    watching_ = armed();
    observedSince_ = 0;
    shell.watchStatements(watching_ ? this : trace);
}

void DebugAdapter::statementRuns(int slot, std::string_view fileName, int16_t line,
                                 std::string_view text) {
    if (trace_ != nullptr) {
        trace_->statementRuns(slot, fileName, line, text);
    }
    // A pass runs at most one statement: its number says where the run is.
    const uint64_t index = shell_->passes();
    ++statements_;
    // The oldest entry goes once the limit is passed, so the history keeps the newest kHistory
    // statements.
    history_.push_back({index, slot, line, host_->now()});
    if (history_.size() > kHistory) {
        history_.pop_front();
    }
    // The variables set while the run stood here before are set again as it comes back.
    if (replayTo_) {
        for (const Change& change : changes_) {
            if (change.index == index) {
                shell_->setScriptVariable(change.slot, change.name, change.value);
            }
        }
    }
    // Worked out during a replay too, so that hit counts and the list of breakpoint stops grow as
    // they did on the first way here.
    const std::vector<int> hit = breakpointsHit(slot, fileName, line);
    if (!hit.empty()) {
        breakpointStops_.push_back(index);
        if (breakpointStops_.size() > kHistory) {
            breakpointStops_.pop_front();
        }
    }
    if (replayTo_) {
        // On the way to the goal nothing stops the run: breakpoints, pauses and steps are passed
        // over.
        if (index < *replayTo_) {
            return;
        }
        // Cleared before the stop, since message() stays silent while it is set and a later
        // statement would take the run for a replay still.
        replayTo_.reset();
        replayNear_ = false;
        if (scouting_) {
            // Here again with the way here watched: back from here to where the step goes.
            scouting_ = false;
            // backTarget() searches from stoppedAt_, so it must name the present pass first.
            stoppedAt_ = index;
            std::string error;
            if (const std::optional<uint64_t> target = backTarget(false, error)) {
                // backTarget() has asked for another scouting run because watching began too late
                // for the script's statement before this one. With 0 seconds attach() watches from
                // the first pass, observedSince_ is then 0, and the next search gives a final
                // answer.
                if (scouting_) {
                    replaySeconds_ = 0;  // the pass is further back: watch the whole way
                }
                replayTo_ = *target;
                goingBack_ = true;
                throw HostStopped(kGoingBack);
            }
        }
        // Reached when the goal is the stop itself, or when scouting found no earlier statement;
        // then the run stands again where the step back was asked for.
        stopHere(replayReason_, slot, "", replayReason_ == "breakpoint" ? hit : std::vector<int>{});
        return;
    }
    // One statement makes at most one stop, and the order decides its reason: a pause goes before
    // the entry stop, then a breakpoint, then a step. So a breakpoint in any script ends a step
    // that waits for another one.
    if (pausePending_) {
        stopHere("pause", slot, "", {});
    } else if (stopOnEntry_) {
        // Cleared before stopHere(), which asks armed() on its way out; left set, it would keep
        // the statements watched and stop the run at the next one again.
        stopOnEntry_ = false;
        stopHere("entry", slot, "", {});
    } else if (!hit.empty()) {
        stopHere("breakpoint", slot, "", hit);
    } else if (stepSlot_ == slot) {
        // The input is looked at once in 256 watched statements, because each look costs at least
        // one system call.
        stopHere("step", slot, "", {});
    } else if (statements_ % kPollEvery == 0) {
        takeArrivedMessages();
        if (ending_ != Ending::None) {
            // The exception is the way out of the run from inside a statement; serve() then finds
            // ending_ set and makes no further run.
            throw HostStopped(kEndedBySession);
        }
    }
}

void DebugAdapter::message(std::string_view line, const ScriptMessage* script) {
    if (replayTo_) {
        return;  // said already, when the run first came here
    }
    event("output", {{"category", script != nullptr ? "stderr" : "console"},
                     {"output", std::string(line) + "\n"}});
    // Faults arrive here whether or not statements are watched, so stopping at them needs no
    // watching.
    if (script != nullptr && faultsArmed_ && !noDebug_) {
        stopHere("exception", script->slot, script->text, {});
    }
}

// An empty text lets the run go on. With no statement watched, messages are still taken here, so a
// breakpoint or a pause can arm the watching.
std::string DebugAdapter::stopCheck() {
    takeArrivedMessages();
    return ending_ != Ending::None ? kEndedBySession : "";
}

// Holds the run inside the call that stopped it and answers requests until one lets it go on. It
// returns only for continue and the steps; going back and ending leave by an exception.
void DebugAdapter::stopHere(const std::string& reason, int slot, const std::string& text,
                            const std::vector<int>& breakpointIds) {
    // Any stop settles a waiting pause and a waiting step, so neither causes a second stop later.
    pausePending_ = false;
    stepSlot_ = 0;
    stopped_ = true;
    stoppedSlot_ = slot;
    // The pass and the time of the stop are what setVariable records and what backTarget()
    // searches from, so they are stored before the first request is read.
    stoppedAt_ = shell_->passes();
    stoppedSeconds_ = host_->now();
    json body = {{"reason", reason}, {"threadId", slot}, {"allThreadsStopped", true}};
    if (!text.empty()) {
        body["text"] = text;
        body["description"] = "Script fault: " + text;
    }
    if (!breakpointIds.empty()) {
        body["hitBreakpointIds"] = breakpointIds;
    }
    event("stopped", body);
    Resume resume = Resume::None;
    while (resume == Resume::None) {
        std::optional<DapChannel::Frame> frame = channel_.receive(kPausedLookMs);
        if (!frame && !channel_.closed()) {
            // A stop signal ends the run while it stands still, too.
            if (stopAsked_ && stopAsked_()) {
                ending_ = Ending::Disconnect;
                resume = Resume::End;
            }
            continue;
        }
        if (!frame) {
            ending_ = Ending::Disconnect;  // the editor went away
            resume = Resume::End;
            break;
        }
        resume = handle(*frame, true);
    }
    stopped_ = false;
    if (resume == Resume::Back) {
        goingBack_ = true;
        throw HostStopped(kGoingBack);
    }
    if (resume == Resume::End) {
        throw HostStopped(kEndedBySession);
    }
    // handle() does not touch the watching while stopped, so changes to breakpoints and a new step
    // take effect here.
    updateWatch();
    event("continued", {{"threadId", slot}, {"allThreadsContinued", true}});
}

// Copies the drive as it is before the run, for the replays. If that is not possible the session
// goes on, and driveCopyRefused_ holds the reason that backTarget() gives when a step back is
// asked for.
void DebugAdapter::keepDrive() {
    std::error_code error;
    uint64_t bytes = 0;
    std::size_t files = 0;
    for (auto at = std::filesystem::recursive_directory_iterator(drive_, error);
         !error && at != std::filesystem::recursive_directory_iterator(); at.increment(error)) {
        // A drive with a link is refused whole: the copy leaves links out, so a drive put back
        // from it would lack them.
        if (at->is_symlink(error)) {
            driveCopyRefused_ = "the drive holds a link";
            return;
        }
        if (at->is_regular_file(error)) {
            bytes += at->file_size(error);
        }
        // Folders count here too, as each entry adds one. The limits are tested during the walk,
        // so a huge drive is given up early.
        if (++files > kMostDriveFiles || bytes > kLargestDriveCopy) {
            driveCopyRefused_ = "the drive is larger than 64 MB or 4096 files";
            return;
        }
    }
    if (error) {
        driveCopyRefused_ = "the drive cannot be read: " + error.message();
        return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "dovrin-dap-XXXXXX").string();
    // mkdtemp makes a new folder for this user alone and writes its name over the X's, which is
    // why it gets the string's own buffer.
    if (::mkdtemp(pattern.data()) == nullptr) {
        driveCopyRefused_ = "no folder for the copy could be made";
        return;
    }
    const std::filesystem::path copy = pattern;
    // A link made after the scan is left out, never followed out of the drive.
    std::filesystem::copy(
        drive_, copy / "drive",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks,
        error);
    if (error) {
        std::filesystem::remove_all(copy, error);
        driveCopyRefused_ = "the drive could not be copied";
        return;
    }
    // Set last, so a driveCopy_ with a value means that the copy is whole.
    driveCopy_ = copy;
}

// Empties the drive folder and fills it from the copy, so files the run made are gone and changed
// ones are back. The folder itself stays, and so does the copy, for the next replay.
bool DebugAdapter::restoreDrive(std::string& error) {
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(drive_, failed)) {
        std::filesystem::remove_all(entry.path(), failed);
        if (failed) {
            break;
        }
    }
    if (!failed) {
        std::filesystem::copy(*driveCopy_ / "drive", drive_,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              failed);
    }
    if (failed) {
        error = "the drive could not be put back for the replay: " + failed.message();
        return false;
    }
    return true;
}

// Goes through three stages: requests until the launch and the configuration are done, the run
// with as many replays as are asked for, and requests after the run. A stop signal skips the last
// stage and gives its status to the caller.
int DebugAdapter::serve() {
    // Before the run: the launch and the configuration.
    while (!(launched_ && configured_) && ending_ == Ending::None) {
        std::optional<DapChannel::Frame> frame = channel_.receive(-1);
        // With an unlimited wait, no frame means that the input has ended.
        if (!frame) {
            return 0;
        }
        handle(*frame, false);
    }
    if (ending_ != Ending::None) {
        return 0;
    }
    // The copy must be made before the first run, which can change the drive.
    keepDrive();
    int status = 0;
    for (;;) {
        statements_ = 0;
        history_.clear();
        breakpointStops_.clear();
        // Hit counts start again at 0, so a breakpoint with "=3" is hit at the same pass in the
        // replay. The breakpoints and the variables that were set are kept between runs.
        for (auto& [file, list] : breakpoints_) {
            for (Breakpoint& breakpoint : list) {
                breakpoint.hitCount = 0;
            }
        }
        goingBack_ = false;
        status = runHeadless(arguments_, this);
        // The callback and the three pointers below belong to the run that has ended. With shell_
        // null, requests for variables and frames are refused instead of reaching into it.
        stopAsked_ = nullptr;
        // For example, 130 is 128 + 2, a run stopped by SIGINT.
        if (status >= kSignalled) {
            ending_ = Ending::Disconnect;  // a stop signal ends the session with the run
        }
        host_ = nullptr;
        shell_ = nullptr;
        trace_ = nullptr;
        // A request to end the session goes before a replay that was asked for.
        if (!goingBack_ || ending_ != Ending::None) {
            break;
        }
        // Going back undoes what was set after the pass it goes to.
        std::erase_if(changes_, [this](const Change& change) { return change.index > *replayTo_; });
        std::string error;
        // The new run must meet the drive as the first one did. If it cannot be put back the
        // session ends with the message, as a replay on changed files could take another way.
        if (!restoreDrive(error)) {
            event("output", {{"category", "stderr"}, {"output", error + "\n"}});
            break;
        }
    }
    goingBack_ = false;
    if (driveCopy_) {
        std::error_code error;
        std::filesystem::remove_all(*driveCopy_, error);
    }
    event("exited", {{"exitCode", status}});
    event("terminated");
    // After a stop signal the program does not wait for the editor's disconnect.
    if (status >= kSignalled) {
        return status;
    }
    // After the run: requests until the editor disconnects.
    while (ending_ != Ending::Disconnect) {
        std::optional<DapChannel::Frame> frame = channel_.receive(-1);
        if (!frame) {
            break;
        }
        handle(*frame, false);
    }
    return 0;
}

// The protocol has standard input and output to itself: text that other code wrote to standard
// output would land between two messages and break the framing.
int runDebugAdapter() {
    // A write to an editor that went away fails with EPIPE instead of ending the program.
    ::signal(SIGPIPE, SIG_IGN);
    DebugAdapter adapter(STDIN_FILENO, STDOUT_FILENO);
    return adapter.serve();
}

}  // namespace dovrin
