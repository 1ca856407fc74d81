// The dovrin-headless program: its command line, and one whole run of the shell on the
// headless host with a timeline of input and the dumps at the end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/shell_face.h"
#include "host/headless/headless_host.h"

namespace dovrin {

struct HeadlessArguments {
    std::string driveFolder = ".";
    std::optional<std::string> eventsFile;
    HeadlessOptions hostOptions;  // --start-time, --max-time and --no-mouse
    // The folder beneath which the timeline's dumps are written (the command line's dumps are
    // the user's own paths).
    std::string dumpFolder = ".";
    std::optional<std::string> stateFile;
    std::optional<std::string> frameFile;
    std::optional<std::string> pngFile;
    std::optional<std::string> tonesFile;
    std::optional<std::string> wavFile;
    std::optional<std::string> gifFile;  // an animation of the run
    double gifIntervalSeconds = 0.5;     // between its pictures
    double gifFromSeconds = 0;           // the virtual second at which it begins
    // A script to boot instead of desk\BOOT.BAS: copied into desk under its own name for the
    // run and removed again afterwards.
    std::optional<std::string> bootFile;
    bool drawPointer = false;           // --pointer: the pointer in the PNG screenshots
    double typeIntervalSeconds = 0.05;  // between the keys of a timeline's "type"
    bool showHelp = false;
    bool showVersion = false;
    std::optional<std::string> traceFile;
    int64_t traceLimit = 1000000;  // lines of the trace, then one that says it was cut
    // A run stopped from outside leaves the backing files in tmp instead of deleting them.
    bool keepTmp = false;
    // --run-programs: the desk's programs run (in DOSBox without a display, by default)
    // instead of only being recorded; --runner and --allow-host-programs as in the window.
    bool runPrograms = false;
    std::optional<std::string> runner;
    bool allowHostPrograms = false;
    bool everyPass = false;  // --every-pass: the reference mode, every pass made, no waits
    // --dap: a debug adapter on standard input and output, which is given the rest of the
    // options by its launch request.
    bool debugAdapter = false;
};

// Exit statuses of the program. A run that the shell ended itself (shutdown, no mouse) and
// one that the end of the timeline or the time limit ended as planned both give Ended; the
// state's exitReason tells them apart.
enum class HeadlessExit : int {
    Ended = 0,
    ConfigError = 1,   // the configuration could not be used
    BadArguments = 2,  // bad arguments, or an unreadable or malformed timeline
    DumpFailed = 4,    // a dump could not be written
};

extern const char* const kHeadlessUsage;
// The --help text: the usage and every option with its default.
extern const char* const kHeadlessHelp;
// The arguments after the program name; nullopt, with a message on standard error, when they
// are bad.
std::optional<HeadlessArguments> parseHeadlessArguments(const std::vector<std::string>& words);

// Something that follows a run from outside: the debug adapter. It is shown the host and
// the shell before the run starts and sets the watch of the statements (passing them on to
// the trace, when there is one, or leaving the trace to watch alone); it is told of the
// messages and asked with the signals whether the run must stop.
class RunAttachment : public StatementWatcher {
public:
    // stopAsked says whether a stop signal came, for the times the run stands still.
    virtual void attach(HeadlessHost& host, ShellFace& shell, StatementWatcher* trace,
                        std::function<bool()> stopAsked) = 0;
    virtual void message(std::string_view line, const ScriptMessage* script) = 0;
    // A reason to stop the run now, or empty.
    virtual std::string stopCheck() = 0;
    // The run is being stopped only to be made again from its start: the final dumps are
    // left out.
    virtual bool replaying() const = 0;
};

// Reads the timeline, runs the shell and writes the final dumps. Returns the exit status.
int runHeadless(const HeadlessArguments& arguments, RunAttachment* attachment = nullptr);

}  // namespace dovrin
