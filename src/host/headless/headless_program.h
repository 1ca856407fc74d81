// The dovrin-headless program: its command line, and one whole run of the shell on the
// headless host with a timeline of input and the dumps at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"

namespace dovrin {

struct HeadlessArguments {
    std::string driveFolder = ".";
    std::optional<std::string> eventsFile;
    HeadlessOptions hostOptions;  // --start-time, --max-time and --no-mouse
    std::optional<std::string> stateFile;
    std::optional<std::string> frameFile;
    std::optional<std::string> pngFile;
    std::optional<std::string> tonesFile;
    std::optional<std::string> traceFile;
    int64_t traceLimit = 1000000;  // lines of the trace, then one that says it was cut
    // A run stopped from outside leaves the backing files in tmp instead of deleting them.
    bool keepTmp = false;
};

// Exit statuses of the program.
enum class HeadlessExit : int {
    Ended = 0,         // the shell ended by itself (shutdown, no mouse)
    ConfigError = 1,   // the configuration could not be used
    BadArguments = 2,  // bad arguments, or an unreadable or malformed timeline
    Stopped = 3,       // the end of the timeline or the time limit stopped the run
};

extern const char* const kHeadlessUsage;

// The arguments after the program name; nullopt, with a message on standard error, when they
// are bad.
std::optional<HeadlessArguments> parseHeadlessArguments(const std::vector<std::string>& words);

// Reads the timeline, runs the shell and writes the final dumps. Returns the exit status.
int runHeadless(const HeadlessArguments& arguments);

}  // namespace dovrin
