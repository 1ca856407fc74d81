// The command line and the run of the dovrin-headless program.
#include "host/headless/headless_program.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "desktop/shell.h"
#include "host/headless/dumps.h"
#include "host/headless/headless_host.h"
#include "host/headless/script_trace.h"
#include "host/headless/timeline.h"

namespace dovrin {

const char* const kHeadlessUsage =
    "usage: dovrin-headless [--drive DIR] [--events FILE] [--start-time SECONDS] "
    "[--max-time SECONDS]\n"
    "                       [--no-mouse] [--keep-tmp] [--state FILE] [--frame FILE] "
    "[--png FILE] [--tones FILE]\n"
    "                       [--trace FILE] [--trace-limit LINES]\n";

namespace {

void complain(const std::string& message) {
    std::cerr << "dovrin-headless: " << message << "\n" << kHeadlessUsage;
}

// A whole number of lines, 0 or more.
std::optional<int64_t> parseLineCount(const std::string& text) {
    if (text.empty() || text.size() > 15 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

int exitStatusOf(ExitReason reason) {
    switch (reason) {
        case ExitReason::Shutdown:
        case ExitReason::NoMouse:
            return static_cast<int>(HeadlessExit::Ended);
        case ExitReason::ConfigError:
            return static_cast<int>(HeadlessExit::ConfigError);
        case ExitReason::Running:
        case ExitReason::Stopped:
            return static_cast<int>(HeadlessExit::Stopped);
    }
    return static_cast<int>(HeadlessExit::Stopped);
}

}  // namespace

std::optional<HeadlessArguments> parseHeadlessArguments(const std::vector<std::string>& words) {
    HeadlessArguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (option == "--no-mouse") {
            arguments.hostOptions.mousePresent = false;
            continue;
        }
        if (option == "--keep-tmp") {
            arguments.keepTmp = true;
            continue;
        }
        std::optional<std::string>* file = option == "--events"  ? &arguments.eventsFile
                                           : option == "--state" ? &arguments.stateFile
                                           : option == "--frame" ? &arguments.frameFile
                                           : option == "--png"   ? &arguments.pngFile
                                           : option == "--tones" ? &arguments.tonesFile
                                           : option == "--trace" ? &arguments.traceFile
                                                                 : nullptr;
        bool known = file != nullptr || option == "--drive" || option == "--start-time" ||
                     option == "--max-time" || option == "--trace-limit";
        if (!known) {
            complain("unknown option \"" + option + "\"");
            return std::nullopt;
        }
        if (i + 1 >= words.size()) {
            complain(option + " needs a value");
            return std::nullopt;
        }
        const std::string& value = words[++i];
        if (file != nullptr) {
            *file = value;
        } else if (option == "--drive") {
            arguments.driveFolder = value;
        } else if (option == "--trace-limit") {
            std::optional<int64_t> lines = parseLineCount(value);
            if (!lines) {
                complain("bad number of lines \"" + value + "\" for --trace-limit");
                return std::nullopt;
            }
            arguments.traceLimit = *lines;
        } else {
            std::optional<double> seconds = parseSeconds(value);
            bool isStart = option == "--start-time";
            if (!seconds || (isStart && *seconds >= Clock::kSecondsPerDay)) {
                complain("bad number of seconds \"" + value + "\" for " + option +
                         (isStart ? " (0 to below 86400)" : ""));
                return std::nullopt;
            }
            (isStart ? arguments.hostOptions.startTimeOfDaySeconds
                     : arguments.hostOptions.maxSeconds) = *seconds;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(arguments.driveFolder, error)) {
        complain("the drive folder \"" + arguments.driveFolder + "\" does not exist");
        return std::nullopt;
    }
    return arguments;
}

int runHeadless(const HeadlessArguments& arguments) {
    std::vector<TimelineCommand> timeline;
    if (arguments.eventsFile) {
        std::ifstream in(*arguments.eventsFile, std::ios::binary);
        if (!in) {
            std::cerr << "dovrin-headless: cannot read the timeline " << *arguments.eventsFile
                      << "\n";
            return static_cast<int>(HeadlessExit::BadArguments);
        }
        try {
            timeline = parseTimeline(in, *arguments.eventsFile);
        } catch (const TimelineError& error) {
            std::cerr << "dovrin-headless: " << error.what() << "\n";
            return static_cast<int>(HeadlessExit::BadArguments);
        }
    }

    HeadlessHost host(arguments.hostOptions);
    // The trace outlives the shell that reports to it.
    std::ofstream traceOut;
    std::optional<ScriptTrace> trace;
    Shell shell(host, arguments.driveFolder);

    if (arguments.traceFile) {
        traceOut.open(*arguments.traceFile, std::ios::binary);
        if (!traceOut) {
            std::cerr << "dovrin-headless: cannot write the trace " << *arguments.traceFile << "\n";
            return static_cast<int>(HeadlessExit::BadArguments);
        }
        trace.emplace(traceOut, host, arguments.traceLimit);
        shell.scripts.setStatementObserver(&*trace);
        host.setMessageListener([&trace](std::string_view line, const ScriptMessage* message) {
            trace->message(line, message);
        });
    }

    if (arguments.eventsFile) {
        TimelineDumps dumps;
        dumps.state = [&](const std::string& path) {
            writeStateFile(path, shell, host, ExitReason::Running);
        };
        dumps.frame = [&](const std::string& path) { writeFrameFile(path, shell); };
        dumps.png = [&](const std::string& path) { writePngFile(path, shell); };
        host.setEndOfTimeline(scheduleTimeline(timeline, host, dumps));
    }

    ExitReason reason = ExitReason::Stopped;
    try {
        reason = shell.run();
    } catch (const HostStopped&) {
        reason = ExitReason::Stopped;
    } catch (const std::exception& error) {
        // The dumps still show how far the run came.
        std::cerr << "dovrin-headless: the run failed: " << error.what() << "\n";
        reason = ExitReason::Stopped;
    }
    // A shell that returns while the run goes on has not ended by itself.
    if (reason == ExitReason::Running) {
        reason = ExitReason::Stopped;
    }

    if (arguments.stateFile) {
        writeStateFile(*arguments.stateFile, shell, host, reason);
    }
    if (arguments.frameFile) {
        writeFrameFile(*arguments.frameFile, shell);
    }
    if (arguments.pngFile) {
        writePngFile(*arguments.pngFile, shell);
    }
    if (arguments.tonesFile) {
        writeTonesFile(*arguments.tonesFile, host);
    }
    // The dumps above still list the backing files; then tmp is emptied as the shutdown
    // would have done.
    if (reason == ExitReason::Stopped && !arguments.keepTmp) {
        shell.finishStoppedRun();
    }
    return exitStatusOf(reason);
}

}  // namespace dovrin
