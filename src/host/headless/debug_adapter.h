// dovrin-headless --dap: a debugger for desk scripts over standard input and output, in the
// Debug Adapter Protocol (JSON messages, each after a Content-Length header), as editors start
// one. Its launch request gives the drive, the timeline and the other options of the run;
// the run then goes on the virtual clock, and stops on line breakpoints (with a condition on
// a variable and a hit count), on a script fault, on a pause and after a step. While it is
// stopped no script runs and the clock stands still; the variables of the scripts can be read
// and set. Stepping back makes the run again from its start, on a copy of the drive as it was
// at the launch, to the pass before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_program.h"

namespace dovrin {

// The framing of the protocol on two file descriptors: messages are read as they arrive,
// without waiting when asked not to, and every read and message is bounded.
class DapChannel {
public:
    static constexpr std::size_t kLargestMessage = 1 << 22;
    static constexpr std::size_t kLongestHeader = 1024;  // all header lines of one message
    static constexpr int kDeepestNesting = 64;
    // After this many frames in a row that are no message, the session ends.
    static constexpr int kMostBadFramesInARow = 32;

    // One frame read: a message, or why it is none (answered with an error, never handled).
    struct Frame {
        std::optional<nlohmann::json> message;
        std::string error;
    };

    DapChannel(int in, int out) : in_(in), out_(out) {}

    // The next frame, waiting at most `waitMs` ms for one (-1: until it comes); nullopt when
    // none came, or at the end of the input (closed() then says so).
    std::optional<Frame> receive(int waitMs);
    bool closed() const { return closed_; }
    // Sends one message with the next sequence number.
    void send(nlohmann::json message);

private:
    // Takes a frame out of the buffer when a whole one is there.
    std::optional<Frame> takeFrame();
    // Reads what the input holds (waiting for some as receive does); false when nothing came.
    bool fill(int waitMs);

    int in_;
    int out_;
    std::string buffer_;
    std::size_t skipping_ = 0;  // bytes of a refused body still to drop
    int badInARow_ = 0;
    bool closed_ = false;
    int64_t seq_ = 0;
};

class DebugAdapter : public RunAttachment {
public:
    static constexpr std::size_t kMostBreakpoints = 256;
    // Stepping back reaches this many statements back; the run keeps no more of its history.
    static constexpr std::size_t kHistory = 1 << 16;
    static constexpr std::size_t kMostChanges = 1024;        // variables set, kept for replays
    static constexpr uint64_t kLargestDriveCopy = 64 << 20;  // bytes of the drive kept to replay
    static constexpr std::size_t kMostDriveFiles = 4096;

    DebugAdapter(int in, int out) : channel_(in, out) {}

    // The whole session: the requests before the launch, the run (made again for every step
    // back) and those after it, until disconnect or the end of the input. The exit status.
    int serve();

    void attach(HeadlessHost& host, ShellFace& shell, StatementWatcher* trace,
                std::function<bool()> stopAsked) override;
    void statementRuns(int slot, std::string_view fileName, int16_t line,
                       std::string_view text) override;
    void message(std::string_view line, const ScriptMessage* script) override;
    std::string stopCheck() override;
    bool replaying() const override { return goingBack_; }

private:
    struct Condition {
        std::string name;  // "n%" or "a$"
        std::string op;    // = <> < > <= >=
        std::optional<int> number;
        std::optional<std::string> text;
        std::string otherName;  // a variable on the right
    };
    struct HitCondition {
        std::string op;  // = > >= < <= %
        int64_t count = 0;
    };
    struct Breakpoint {
        int id = 0;
        int line = 0;  // 1-based, as editors count
        std::optional<Condition> condition;
        std::optional<HitCondition> hits;
        uint64_t hitCount = 0;
    };
    struct Pass {
        uint64_t index = 0;  // the main-loop pass that ran the statement
        int slot = 0;
        int16_t line = 0;
        double seconds = 0;  // the virtual time when it began
    };
    struct Change {
        uint64_t index = 0;
        double seconds = 0;
        int slot = 0;
        std::string name;
        std::string value;
    };
    // What a request does to a stopped run.
    enum class Resume { None, Continue, Step, Back, End };
    enum class Ending { None, Disconnect, Terminate };

    // Handles one frame; what it does to the run when it is stopped (`stopped`).
    Resume handle(const DapChannel::Frame& frame, bool stopped);
    Resume request(const nlohmann::json& message, bool stopped);
    void respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object());
    void refuse(const nlohmann::json& request, const std::string& why);
    void event(const std::string& name, nlohmann::json body = nlohmann::json::object());
    // Handles what has arrived, without waiting; false once the session ends.
    void takeArrivedMessages();

    nlohmann::json launch(const nlohmann::json& arguments, std::string& error);
    nlohmann::json setBreakpoints(const nlohmann::json& arguments);
    nlohmann::json threads() const;
    nlohmann::json stackTrace(int slot) const;
    nlohmann::json variables(int reference) const;
    nlohmann::json shellVariables() const;
    std::optional<nlohmann::json> evaluate(int slot, const std::string& expression) const;
    // Where a step back or reverse continue stops: the pass, or why there is none.
    // A step back from statements not watched all the way goes through the stop once more.
    std::optional<uint64_t> backTarget(bool toBreakpoint, std::string& error);
    // Whether anything needs every statement watched (a breakpoint, a step, a pause, a
    // replay); the watch follows it.
    bool armed() const;
    void updateWatch();

    // Stops the run at the current statement and serves requests until it goes on.
    void stopHere(const std::string& reason, int slot, const std::string& text,
                  const std::vector<int>& breakpointIds);
    // Whether a breakpoint of the file's line holds now; counts the hits.
    std::vector<int> breakpointsHit(int slot, std::string_view fileName, int16_t line);
    bool conditionHolds(int slot, const Condition& condition) const;

    // The drive as it was at the launch, for the replays; restoring it puts it back.
    void keepDrive();
    bool restoreDrive(std::string& error);

    DapChannel channel_;
    HeadlessArguments arguments_;
    std::filesystem::path drive_;
    bool launched_ = false;
    bool configured_ = false;
    bool stopOnEntry_ = false;
    bool noDebug_ = false;
    bool faultsArmed_ = false;
    std::map<std::string, std::vector<Breakpoint>, std::less<>> breakpoints_;
    int nextBreakpointId_ = 1;

    HeadlessHost* host_ = nullptr;
    ShellFace* shell_ = nullptr;
    StatementWatcher* trace_ = nullptr;
    std::function<bool()> stopAsked_;  // a stop signal came

    uint64_t statements_ = 0;     // watched in this run
    bool watching_ = false;       // the statements are watched
    uint64_t observedSince_ = 0;  // the pass since which they were all watched
    bool scouting_ = false;       // the replay goes to the stop, then back from there
    bool pausePending_ = false;
    int stepSlot_ = 0;  // a step stops at this slot's next statement
    bool stopped_ = false;
    int stoppedSlot_ = 0;
    uint64_t stoppedAt_ = 0;
    std::deque<Pass> history_;
    std::deque<uint64_t> breakpointStops_;
    std::vector<Change> changes_;
    double stoppedSeconds_ = 0;
    std::optional<uint64_t> replayTo_;
    double replaySeconds_ = 0;  // the virtual time of the pass replayTo_
    bool replayNear_ = false;   // the replay has come near enough to watch
    std::string replayReason_;
    bool goingBack_ = false;  // the run is being stopped to be made again
    Ending ending_ = Ending::None;

    std::optional<std::filesystem::path> driveCopy_;
    std::string driveCopyRefused_;
};

// dovrin-headless --dap.
int runDebugAdapter();

}  // namespace dovrin
