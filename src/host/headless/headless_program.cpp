// The command line and the run of the dovrin-headless program.
#include "host/headless/headless_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "desktop/shell_face.h"
#include "host/common/version_text.h"
#include "host/headless/dumps.h"
#include "host/headless/gif_recorder.h"
#include "host/headless/headless_host.h"
#include "host/headless/output_file.h"
#include "host/headless/script_trace.h"
#include "host/headless/timeline.h"

namespace dovrin {

const char* const kHeadlessUsage =
    "usage: dovrin-headless [--drive DIR] [--events FILE] [--boot FILE]\n"
    "                       [--start-time SECONDS] [--max-time SECONDS]\n"
    "                       [--type-interval SECONDS] [--no-mouse] [--keep-tmp]\n"
    "                       [--every-pass] [--dump-dir DIR] [--state FILE]\n"
    "                       [--frame FILE] [--png FILE] [--pointer]\n"
    "                       [--tones FILE] [--wav FILE] [--gif FILE]\n"
    "                       [--gif-interval SECONDS] [--gif-from SECONDS]\n"
    "                       [--trace FILE] [--trace-limit LINES] [--run-programs]\n"
    "                       [--runner PROGRAM] [--allow-host-programs]\n"
    "                       [--dap] [--help] [--version]\n";

const char* const kHeadlessHelp =
    "Runs the shell on a drive folder with a virtual clock, input from a timeline,\n"
    "and dumps of the state, the screen and the sound. Options take their value as\n"
    "--option VALUE or --option=VALUE.\n"
    "\n"
    "  --drive DIR            the folder mounted as drive C: (default: the current\n"
    "                         folder)\n"
    "  --events FILE          the timeline of input and dumps (default: none, no\n"
    "                         input)\n"
    "  --boot FILE            boot this script instead of desk\\BOOT.BAS; it is\n"
    "                         copied into desk for the run and removed afterwards\n"
    "                         (default: none)\n"
    "  --start-time SECONDS   time of day at the start, 0 to below 86400\n"
    "                         (default: 43200)\n"
    "  --max-time SECONDS     virtual seconds after which the run stops\n"
    "                         (default: 3600)\n"
    "  --type-interval SECONDS  seconds between the keys of \"type\" (default: 0.05)\n"
    "  --no-mouse             start without a mouse driver (default: a mouse is\n"
    "                         present)\n"
    "  --keep-tmp             leave the backing files in tmp after a stopped run\n"
    "                         (default: tmp is emptied as the shutdown does)\n"
    "  --every-pass           the reference mode: make every main-loop pass and\n"
    "                         never wait, as a shell that waits must behave\n"
    "                         (default: off)\n"
    "  --dump-dir DIR         the folder beneath which the timeline's dumps are\n"
    "                         written; never onto the drive's desk, gfx, tmp or\n"
    "                         dovrin.ini (default: the current folder)\n"
    "  --state FILE           the state as JSON at the end (default: none)\n"
    "  --frame FILE           the screen as a PGM of palette indices at the end\n"
    "                         (default: none)\n"
    "  --png FILE             the screen as a colour PNG at the end (default: none)\n"
    "  --pointer              draw the mouse pointer into the PNG screenshots\n"
    "                         (default: off)\n"
    "  --tones FILE           the speaker's tones, sorted by start (default: none)\n"
    "  --wav FILE             the speaker's sound as a 44100 Hz mono WAV\n"
    "                         (default: none)\n"
    "  --gif FILE             an animation of the run, 640x480, pointer drawn\n"
    "                         (default: none)\n"
    "  --gif-interval SECONDS  virtual seconds between its pictures (default: 0.5)\n"
    "  --gif-from SECONDS     the virtual second at which the animation begins\n"
    "                         (default: 0)\n"
    "  --trace FILE           every statement and message as it happens\n"
    "                         (default: none)\n"
    "  --trace-limit LINES    lines of the trace before it is cut (default: 1000000)\n"
    "  --run-programs         run the desk's EXE and COM files, waiting in real time\n"
    "                         while the virtual clock stands still (default: only\n"
    "                         recorded)\n"
    "  --runner PROGRAM       with --run-programs, run them as PROGRAM FILE; none\n"
    "                         runs nothing (default: DOSBox without a display, when\n"
    "                         on the PATH)\n"
    "  --allow-host-programs  with --run-programs, let desk files that are programs\n"
    "                         of this machine run, with your rights (default: they\n"
    "                         are refused)\n"
    "  --dap                  serve a debugger over standard input and output (the\n"
    "                         Debug Adapter Protocol); its launch request gives the\n"
    "                         drive, the timeline and the other options (default:\n"
    "                         off)\n"
    "  --help                 this text\n"
    "  --version              the version and the licence\n"
    "\n"
    "SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE (a reader of an\n"
    "output went away), SIGALRM, SIGXCPU and SIGXFSZ end the run as the time limit\n"
    "does: the dumps are written, tmp is emptied and the --boot copy removed. An\n"
    "output that no one reads (a FIFO, a full pipe) holds the run until then, and is\n"
    "given up a second after it.\n"
    "\n"
    "Exit status: 0 the shell ended itself or the timeline or time limit ended the\n"
    "run, 1 configuration error, 2 bad arguments or timeline, 4 a dump could not be\n"
    "written, 128 + N ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 141\n"
    "SIGPIPE, ...).\n";

namespace {

// For errors in how the program was called: the usage follows the message. Failures to read the
// timeline or write the trace go straight to standard error without it.
void complain(const std::string& message) {
    std::cerr << "dovrin-headless: " << message << "\n" << kHeadlessUsage;
}

// A whole number of lines, 0 or more.
std::optional<int64_t> parseLineCount(const std::string& text) {
    // Digits only, so a sign, a space or a decimal point is refused. The limit of 15 characters
    // keeps the value at or below 999999999999999, well inside int64_t, so stoll cannot throw for
    // overflow; leading zeros count towards the limit.
    if (text.empty() || text.size() > 15 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// Only a configuration error has a status of its own here; the shell ending itself and a stopped
// run both give Ended. runHeadless looks at failed dumps and signals first.
int exitStatusOf(ExitReason reason) {
    return static_cast<int>(reason == ExitReason::ConfigError ? HeadlessExit::ConfigError
                                                              : HeadlessExit::Ended);
}

// The signals that end a run, each as SIGTERM does.
constexpr std::array<std::pair<int, const char*>, 10> kStopSignals = {{
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"},
    {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"},
}};

const char* stopSignalName(int signal) {
    for (const auto& [number, name] : kStopSignals) {
        if (number == signal) {
            return name;
        }
    }
    return "a signal";
}

// The stop signals, held back while the run goes on so that the run can end in order: the
// host asks check() as its clock moves, and the run stops at the next call. A write to a pipe
// whose reader went away fails with EPIPE and leaves SIGPIPE pending, which ends the run so.
class SignalWatch {
public:
    static constexpr double kCheckSeconds = 0.05;  // of virtual time between two looks

    SignalWatch() {
        sigemptyset(&watched_);
        for (const auto& [number, name] : kStopSignals) {
            sigaddset(&watched_, number);
        }
        pthread_sigmask(SIG_BLOCK, &watched_, &before_);
    }
    // Signals that came after the last look are taken too, so that none ends the program
    // once it has ended the run in order.
    ~SignalWatch() {
        const timespec now{0, 0};
        while (sigtimedwait(&watched_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The first signal that arrived, taken from the pending ones; 0 for none yet.
    int check() {
        if (received_ != 0) {
            return received_;
        }
        sigset_t pending;
        if (sigpending(&pending) != 0) {
            return 0;
        }
        bool any = false;
        for (const auto& [number, name] : kStopSignals) {
            any |= sigismember(&pending, number) == 1;
        }
        if (!any) {
            return 0;
        }
        const timespec now{0, 0};
        const int signal = sigtimedwait(&watched_, nullptr, &now);
        if (signal > 0) {
            received_ = signal;
        }
        return received_;
    }
    int received() const { return received_; }

private:
    sigset_t watched_{};
    sigset_t before_{};
    int received_ = 0;
};

// The dump folder, open for the timeline's dumps, which are written beneath it.
class DumpFolder {
public:
    DumpFolder() = default;
    DumpFolder(const DumpFolder&) = delete;
    DumpFolder& operator=(const DumpFolder&) = delete;
    ~DumpFolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The timeline's dumps that would write over the drive's own files (desk\BOOT.BAS,
// dovrin.ini), from the dump folder and the drive as they are now, are refused with their line.
// Links on the way are refused when the dump is written.
std::optional<std::string> dumpOnDriveFiles(const Timeline& timeline, const std::string& eventsFile,
                                            const std::filesystem::path& dumpFolder,
                                            const std::filesystem::path& drive) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(dumpFolder, error), error);
    const fs::path driveFound = fs::weakly_canonical(drive, error);
    std::size_t offset = 0;
    while (auto command = timeline.next(offset)) {
        if (command->path.empty()) {
            continue;
        }
        const fs::path target = (folder / command->path).lexically_normal();
        const auto driveEnd =
            std::mismatch(driveFound.begin(), driveFound.end(), target.begin(), target.end()).first;
        if (driveEnd != driveFound.end() ||
            !DriveFiles::namesOne(target.lexically_relative(driveFound))) {
            continue;
        }
        return eventsFile + ":" + std::to_string(command->lineNumber) + ": the dump \"" +
               command->path + "\" would write over the drive's own files (desk, gfx, tmp or " +
               "dovrin.ini) in " + driveFound.string() +
               "; a timeline writes its dumps only beneath the dump folder, elsewhere "
               "(--dump-dir DIR sets the folder)";
    }
    return std::nullopt;
}

// The boot script's copy in desk, removed when the run is over, whatever ends it.
class BootCopy {
public:
    BootCopy() = default;
    // The object owns the file it removes; a copy would delete that file when the first of the two
    // went away, while the other still counted on it.
    BootCopy(const BootCopy&) = delete;
    BootCopy& operator=(const BootCopy&) = delete;
    ~BootCopy() {
        // path_ is set only after place() has made a copy, so a script that was already in desk,
        // or a refused one, is left alone.
        if (!path_.empty()) {
            // The overload with an error code does not throw for a file system error, as a
            // destructor must not; a file that is already gone is no problem.
            std::error_code error;
            std::filesystem::remove(path_, error);
        }
    }

    // Copies `source` into the drive's desk. False, with a message, when the file cannot be
    // read, when desk leads out of the drive, or when a different file of its name (or a link
    // by that name) is already there: it is never written over.
    bool place(const std::filesystem::path& source, const std::filesystem::path& driveFolder) {
        namespace fs = std::filesystem;
        std::error_code error;
        if (!fs::is_regular_file(source, error)) {
            complain("the boot script \"" + source.string() + "\" is not a readable file");
            return false;
        }
        const fs::path desk = driveFolder / "desk";
        // weakly_canonical follows links in the part of the path that exists and accepts a missing
        // rest, so a drive without a desk folder still passes and gets one below.
        const fs::path drive = fs::weakly_canonical(driveFolder, error);
        const fs::path deskFound = fs::weakly_canonical(desk, error);
        // Compares whole path components, not characters. For drive /a/c and desk /a/c/desk the
        // drive is used up and "desk" is left over, so it lies beneath. For a desk that links to
        // /a/c2/desk the match breaks at c2, although "/a/c" is a text prefix of it.
        const auto [driveEnd, deskPart] =
            std::mismatch(drive.begin(), drive.end(), deskFound.begin(), deskFound.end());
        // The drive must be matched to its end and something must be left of desk; the last
        // condition refuses a desk that resolves to the drive folder itself.
        if (error || driveEnd != drive.end() || deskPart == deskFound.end()) {
            complain("desk leads out of the drive (to \"" + deskFound.string() +
                     "\"); the boot script is copied only beneath the drive");
            return false;
        }
        const fs::path target = desk / source.filename();
        // symlink_status looks at the link and not at what it points to. This has to come before
        // exists(), which follows links and would report a dangling one as absent, leaving it to
        // the copy.
        if (fs::is_symlink(fs::symlink_status(target, error))) {
            complain("desk holds a link named \"" + source.filename().string() +
                     "\"; the boot script is not copied through it");
            return false;
        }
        if (std::filesystem::exists(target, error)) {
            // equivalent compares the files themselves, not their spelling, so a --boot path that
            // names the script in desk by another route is recognised.
            if (std::filesystem::equivalent(source, target, error)) {
                return true;  // already in desk: nothing to copy or remove
            }
            complain("desk already holds another \"" + source.filename().string() +
                     "\"; the boot script is not copied over it");
            return false;
        }
        // Does nothing when desk is there. A failure shows up in copy_file, which resets the error
        // and then reports its own. A desk folder made here stays after the run, as only the file
        // is removed.
        std::filesystem::create_directories(target.parent_path(), error);
        // Without copy options copy_file fails on an existing target, so a file that appeared
        // since the check above is not overwritten either.
        if (!std::filesystem::copy_file(source, target, error)) {
            complain("cannot copy the boot script into \"" + target.string() +
                     "\": " + error.message());
            return false;
        }
        // Set last: from here on the destructor owns the removal, and no failed attempt can make
        // it delete something.
        path_ = target;
        return true;
    }

private:
    std::filesystem::path path_;
};

// Splits "--option=value" into the option and its value; other words keep no value.
std::optional<std::string> splitJoinedValue(std::string& option) {
    if (option.rfind("--", 0) == 0) {
        const std::size_t equals = option.find('=');
        if (equals != std::string::npos) {
            std::string value = option.substr(equals + 1);
            option.resize(equals);
            return value;
        }
    }
    return std::nullopt;
}

// The switch an option without a value sets, or null for the other options.
bool* flagOption(HeadlessArguments& arguments, const std::string& option) {
    return option == "--no-mouse"              ? &arguments.hostOptions.mousePresent
           : option == "--keep-tmp"            ? &arguments.keepTmp
           : option == "--every-pass"          ? &arguments.everyPass
           : option == "--pointer"             ? &arguments.drawPointer
           : option == "--run-programs"        ? &arguments.runPrograms
           : option == "--allow-host-programs" ? &arguments.allowHostPrograms
           : option == "--help"                ? &arguments.showHelp
           : option == "--version"             ? &arguments.showVersion
           : option == "--dap"                 ? &arguments.debugAdapter
                                               : nullptr;
}

// The file name an option gives, or null for the other options.
std::optional<std::string>* fileOption(HeadlessArguments& arguments, const std::string& option) {
    return option == "--events"   ? &arguments.eventsFile
           : option == "--state"  ? &arguments.stateFile
           : option == "--frame"  ? &arguments.frameFile
           : option == "--png"    ? &arguments.pngFile
           : option == "--tones"  ? &arguments.tonesFile
           : option == "--wav"    ? &arguments.wavFile
           : option == "--gif"    ? &arguments.gifFile
           : option == "--trace"  ? &arguments.traceFile
           : option == "--boot"   ? &arguments.bootFile
           : option == "--runner" ? &arguments.runner
                                  : nullptr;
}

// Whether the option takes a value that is not a file name: a folder, a count or seconds.
bool takesOtherValue(const std::string& option) {
    return option == "--drive" || option == "--dump-dir" || option == "--start-time" ||
           option == "--max-time" || option == "--trace-limit" || option == "--type-interval" ||
           option == "--gif-interval" || option == "--gif-from";
}

// Sets an option's number of seconds; false, with a message, for a value out of its range.
bool setSecondsOption(HeadlessArguments& arguments, const std::string& option,
                      const std::string& value) {
    std::optional<double> seconds = parseSeconds(value);
    const bool isStart = option == "--start-time";
    if (!seconds || (isStart && *seconds >= kSecondsPerDay)) {
        complain("bad number of seconds \"" + value + "\" for " + option +
                 (isStart ? " (0 to below 86400)" : ""));
        return false;
    }
    if (option == "--gif-interval" && !(*seconds >= 0.01)) {
        complain("--gif-interval is at least 0.01 seconds");
        return false;
    }
    if (option == "--type-interval") {
        arguments.typeIntervalSeconds = *seconds;
    } else if (option == "--gif-interval") {
        arguments.gifIntervalSeconds = *seconds;
    } else if (option == "--gif-from") {
        arguments.gifFromSeconds = *seconds;
    } else {
        (isStart ? arguments.hostOptions.startTimeOfDaySeconds : arguments.hostOptions.maxSeconds) =
            *seconds;
    }
    return true;
}

// Sets the value of an option that takes one; false, with a message, for a bad value.
bool setValueOption(HeadlessArguments& arguments, const std::string& option,
                    const std::string& value) {
    if (std::optional<std::string>* file = fileOption(arguments, option); file != nullptr) {
        if (value.empty()) {
            complain(option + " needs a file name");
            return false;
        }
        *file = value;
    } else if (option == "--drive") {
        arguments.driveFolder = value;
    } else if (option == "--dump-dir") {
        arguments.dumpFolder = value;
    } else if (option == "--trace-limit") {
        std::optional<int64_t> lines = parseLineCount(value);
        if (!lines) {
            complain("bad number of lines \"" + value + "\" for --trace-limit");
            return false;
        }
        arguments.traceLimit = *lines;
    } else {
        return setSecondsOption(arguments, option, value);
    }
    return true;
}

// Checks the options against each other and the folders they name; false, with a message.
bool argumentsAgree(const HeadlessArguments& arguments) {
    if ((arguments.runner || arguments.allowHostPrograms) && !arguments.runPrograms) {
        complain(std::string(arguments.runner ? "--runner" : "--allow-host-programs") +
                 " goes with --run-programs");
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(arguments.driveFolder, error)) {
        complain("the drive folder \"" + arguments.driveFolder + "\" does not exist");
        return false;
    }
    if (!std::filesystem::is_directory(arguments.dumpFolder, error)) {
        complain("the dump folder \"" + arguments.dumpFolder + "\" does not exist");
        return false;
    }
    return true;
}

// Prints the help or the version, and returns the exit status of that run.
int showHelpOrVersion(const HeadlessArguments& arguments) {
    if (arguments.showHelp) {
        std::cout << kHeadlessUsage << "\n" << kHeadlessHelp;
    } else {
        std::cout << versionText("dovrin-headless");
    }
    return static_cast<int>(HeadlessExit::Ended);
}

// Reads the timeline and opens the dump folder its dumps go beneath; false, with a message.
bool loadTimeline(const HeadlessArguments& arguments, const std::filesystem::path& drive,
                  Timeline& timeline, DumpFolder& dumpFolder) {
    std::ifstream in(*arguments.eventsFile, std::ios::binary);
    if (!in) {
        std::cerr << "dovrin-headless: cannot read the timeline " << *arguments.eventsFile << "\n";
        return false;
    }
    try {
        timeline = parseTimeline(in, *arguments.eventsFile);
    } catch (const TimelineError& error) {
        std::cerr << "dovrin-headless: " << error.what() << "\n";
        return false;
    }
    if (std::optional<std::string> refused =
            dumpOnDriveFiles(timeline, *arguments.eventsFile, arguments.dumpFolder, drive)) {
        std::cerr << "dovrin-headless: " << *refused << "\n";
        return false;
    }
    if (!dumpFolder.open(arguments.dumpFolder)) {
        complain("cannot open the dump folder \"" + arguments.dumpFolder + "\"");
        return false;
    }
    return true;
}

// Chooses the runner that starts the DOS programs, without a display; false, with a message.
bool chooseHeadlessRunner(const HeadlessArguments& arguments, const std::filesystem::path& drive,
                          std::optional<RunnerChoice>& runner) {
    std::string runnerError;
    runner = chooseRunner(arguments.runner, drive, runnerError);
    if (!runner) {
        complain(runnerError);
        return false;
    }
    runner->allowHostPrograms = arguments.allowHostPrograms;
    runner->withoutDisplay = true;
    return true;
}

// Where the dumps go: the command line's as given, the timeline's beneath the dump folder.
struct DumpPlaces {
    int dumpFolderFd = -1;
    std::optional<DriveFiles> driveFiles;
    StopAsked stopAsked;

    // The place of a dump the command line names.
    DumpPlace user(const std::string& path) const {
        return DumpPlace{path, -1, std::nullopt, stopAsked};
    }
    // The place of a dump the timeline names.
    DumpPlace timeline(const std::string& path) const {
        return DumpPlace{path, dumpFolderFd, driveFiles, stopAsked};
    }
};

// Gives the host its runner and the check that stops the run on a signal or at the
// attachment's word.
void prepareHost(HeadlessHost& host, const std::optional<RunnerChoice>& runner,
                 SignalWatch& signals, RunAttachment* attachment) {
    if (runner) {
        host.setProgramRunner(*runner);
    }
    host.setStopCheck(
        [&signals, attachment]() -> std::string {
            const int signal = signals.check();
            if (signal != 0) {
                return stopSignalName(signal);
            }
            return attachment != nullptr ? attachment->stopCheck() : "";
        },
        SignalWatch::kCheckSeconds);
}

// The shell's settings from the command line.
ShellSettings shellSettingsOf(const HeadlessArguments& arguments) {
    ShellSettings settings;
    settings.everyPass = arguments.everyPass;
    if (arguments.bootFile) {
        settings.bootScriptName = std::filesystem::path(*arguments.bootFile).filename().string();
    }
    return settings;
}

// The trace of the statements and messages, and the file it is written to.
struct TraceOutput {
    OutputFile file;
    std::optional<OutputBuffer> buffer;
    std::optional<std::ostream> out;
    std::optional<ScriptTrace> trace;

    // Writes out what the trace holds.
    void flush() {
        if (out) {
            out->flush();
        }
    }
};

// Lets the trace and the attachment follow the statements and the messages of the run.
void attachListeners(HeadlessHost& host, ShellFace& shell, TraceOutput& tracing,
                     RunAttachment* attachment, const StopAsked& stopAsked) {
    std::optional<ScriptTrace>& trace = tracing.trace;
    if (attachment != nullptr) {
        attachment->attach(host, shell, trace ? &*trace : nullptr, stopAsked);
    } else {
        shell.watchStatements(&*trace);
    }
    host.setMessageListener(
        [&trace, attachment](std::string_view line, const ScriptMessage* message) {
            if (trace) {
                trace->message(line, message);
            }
            if (attachment != nullptr) {
                attachment->message(line, message);
            }
        });
}

// Opens the trace file, when one is asked for, and starts the trace on it; then lets the trace
// and the attachment follow the run. False when the run cannot go on.
bool startTrace(const HeadlessArguments& arguments, HeadlessHost& host, ShellFace& shell,
                RunAttachment* attachment, const StopAsked& stopAsked, SignalWatch& signals,
                TraceOutput& tracing) {
    if (arguments.traceFile && !tracing.file.open(*arguments.traceFile, stopAsked)) {
        std::cerr << "dovrin-headless: cannot write the trace " << *arguments.traceFile << ": "
                  << tracing.file.error() << "\n";
        // A stop that came while the trace waited for a reader ends the run in order.
        if (signals.check() == 0) {
            return false;
        }
    }
    if (tracing.file.isOpen()) {
        tracing.buffer.emplace(tracing.file);
        tracing.out.emplace(&*tracing.buffer);
        tracing.trace.emplace(*tracing.out, host, arguments.traceLimit);
    }
    if (tracing.trace || attachment != nullptr) {
        attachListeners(host, shell, tracing, attachment, stopAsked);
    }
    return true;
}

// Hands the timeline to the host as its input, with the dumps it writes at their moments;
// returns its player, which the host owns. A dump not written sets dumpFailed.
TimelinePlayer* playTimeline(const HeadlessArguments& arguments, Timeline& timeline,
                             HeadlessHost& host, ShellFace& shell, const DumpPlaces& places,
                             PointerDrawing pointer, bool& dumpFailed) {
    // A dump the timeline's reader refused at its moment names its line.
    const auto dumped = [&arguments, &dumpFailed](const TimelineCommand& command, bool written) {
        if (!written) {
            std::cerr << "dovrin-headless: " << *arguments.eventsFile << ":" << command.lineNumber
                      << ": the dump above was not written\n";
        }
        dumpFailed |= !written;
    };
    TimelineDumps dumps;
    dumps.state = [&places, &shell, &host, dumped](const TimelineCommand& command) {
        dumped(command,
               writeStateFile(places.timeline(command.path), shell.snapshot(), host, std::nullopt));
    };
    dumps.frame = [&places, &shell, dumped](const TimelineCommand& command) {
        dumped(command, writeFrameFile(places.timeline(command.path), shell.screen()));
    };
    dumps.png = [&places, &shell, dumped, pointer](const TimelineCommand& command) {
        dumped(command, writePngFile(places.timeline(command.path), shell.screen(), pointer));
    };
    auto playing = std::make_unique<TimelinePlayer>(std::move(timeline), std::move(dumps),
                                                    arguments.typeIntervalSeconds);
    TimelinePlayer* player = playing.get();
    host.setEndOfTimeline(playing->endSeconds());
    host.setFeed(std::move(playing));
    return player;
}

// Starts the animation and schedules its pictures; captureAt must live as long as the run.
void startGif(const HeadlessArguments& arguments, HeadlessHost& host, ShellFace& shell,
              const DumpPlaces& places, std::optional<GifRecorder>& gif,
              std::function<void(double)>& captureAt) {
    gif.emplace(arguments.gifIntervalSeconds);
    // A file that cannot be written is reported here and counted as a failed dump at the
    // end, like the other dumps.
    gif->start(places.user(*arguments.gifFile));
    // Pictures from --gif-from up to the end of the run; with neither timeline nor a time
    // limit that ends sooner, at most an hour of them. Each picture schedules the next, so
    // the schedule holds one at a time.
    double end = std::min(arguments.hostOptions.maxSeconds, 3600.0);
    if (arguments.eventsFile) {
        end = std::min(end, host.endOfTimeline().value_or(end));
    }
    const double from = arguments.gifFromSeconds;
    captureAt = [&arguments, &host, &shell, &gif, &captureAt, end, from](double at) {
        host.scheduleAction(at, [&arguments, &shell, &gif, &captureAt, at, end, from] {
            gif->capture(shell.screen(), at - from);
            if (at + arguments.gifIntervalSeconds <= end) {
                captureAt(at + arguments.gifIntervalSeconds);
            }
        });
    };
    if (from <= end) {
        captureAt(from);
    }
}

// Runs the shell; a run that fails counts as stopped.
ExitReason runShell(ShellFace& shell) {
    try {
        return shell.run();
    } catch (const std::exception& error) {
        // The dumps still show how far the run came.
        std::cerr << "dovrin-headless: the run failed: " << error.what() << "\n";
        return ExitReason::Stopped;
    }
}

// Names the timeline's dumps whose moment the run did not reach.
void reportDumpsLeft(TimelinePlayer& player, const std::string& eventsFile,
                     const HeadlessHost& host) {
    // The first few by name, so that a long timeline cut short says it in a few lines.
    constexpr int kNamedDumpsLeft = 10;
    int left = 0;
    player.forEachDumpLeft([&](const TimelineCommand& command) {
        if (++left <= kNamedDumpsLeft) {
            std::cerr << "dovrin-headless: " << eventsFile << ":" << command.lineNumber
                      << ": the dump \"" << command.path << "\" was not written: the run ended at "
                      << host.now() << " s, before its moment\n";
        }
    });
    if (left > kNamedDumpsLeft) {
        std::cerr << "dovrin-headless: and " << left - kNamedDumpsLeft
                  << " more dumps of the timeline were not written\n";
    }
}

// Names the timeline's dumps left, then writes the dumps of the end of the run that the
// command line asks for; false when one of them was not written.
bool writeFinalDumps(const HeadlessArguments& arguments, HeadlessHost& host, ShellFace& shell,
                     const DumpPlaces& places, ExitReason reason, PointerDrawing pointer,
                     std::optional<GifRecorder>& gif, TimelinePlayer* player) {
    if (player != nullptr) {
        reportDumpsLeft(*player, *arguments.eventsFile, host);
    }
    bool failed = false;
    if (arguments.stateFile) {
        failed |=
            !writeStateFile(places.user(*arguments.stateFile), shell.snapshot(), host, reason);
    }
    if (arguments.frameFile) {
        failed |= !writeFrameFile(places.user(*arguments.frameFile), shell.screen());
    }
    if (arguments.pngFile) {
        failed |= !writePngFile(places.user(*arguments.pngFile), shell.screen(), pointer);
    }
    if (arguments.tonesFile) {
        failed |= !writeTonesFile(places.user(*arguments.tonesFile), host);
    }
    if (arguments.wavFile) {
        failed |= !writeWavFile(places.user(*arguments.wavFile), host, host.now());
    }
    if (gif) {
        // The screen at the end, also when the run ended before the animation was to begin.
        const double at = std::max(host.now() - arguments.gifFromSeconds, 0.0);
        gif->capture(shell.screen(), at);
        failed |= !gif->finish(at);
    }
    return !failed;
}

// The exit status of a run that got going.
int exitStatusOfRun(SignalWatch& signals, bool dumpFailed, ExitReason reason) {
    // A run a signal ended says so, even when a dump failed on the way (an output that no one
    // read, say); a signal while the dumps were written (a reader of the trace that went away)
    // counts too.
    if (signals.check() != 0) {
        return 128 + signals.received();
    }
    if (dumpFailed && reason != ExitReason::ConfigError) {
        return static_cast<int>(HeadlessExit::DumpFailed);
    }
    return exitStatusOf(reason);
}

}  // namespace

std::optional<HeadlessArguments> parseHeadlessArguments(const std::vector<std::string>& words) {
    HeadlessArguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string option = words[i];
        // --option=value stands for --option value.
        const std::optional<std::string> joinedValue = splitJoinedValue(option);
        if (bool* flag = flagOption(arguments, option); flag != nullptr) {
            if (joinedValue) {
                complain(option + " takes no value");
                return std::nullopt;
            }
            *flag = option != "--no-mouse";
            continue;
        }
        if (fileOption(arguments, option) == nullptr && !takesOtherValue(option)) {
            complain("unknown option \"" + option + "\"");
            return std::nullopt;
        }
        if (!joinedValue && i + 1 >= words.size()) {
            complain(option + " needs a value");
            return std::nullopt;
        }
        const std::string value = joinedValue ? *joinedValue : words[++i];
        if (!setValueOption(arguments, option, value)) {
            return std::nullopt;
        }
    }
    if (arguments.showHelp || arguments.showVersion) {
        return arguments;
    }
    if (!argumentsAgree(arguments)) {
        return std::nullopt;
    }
    return arguments;
}

int runHeadless(const HeadlessArguments& arguments, RunAttachment* attachment) {
    constexpr int kBadArguments = static_cast<int>(HeadlessExit::BadArguments);
    if (arguments.showHelp || arguments.showVersion) {
        return showHelpOrVersion(arguments);
    }
    // From the start, so that a stop signal at any moment ends the run in order.
    SignalWatch signals;
    // The drive and the runner are fixed before anything can change folder.
    const std::filesystem::path drive = absoluteDrive(arguments.driveFolder);
    Timeline timeline;
    DumpFolder dumpFolder;
    std::optional<RunnerChoice> runner;
    if ((arguments.eventsFile && !loadTimeline(arguments, drive, timeline, dumpFolder)) ||
        (arguments.runPrograms && !chooseHeadlessRunner(arguments, drive, runner))) {
        return kBadArguments;
    }
    // After the signal watch, so that a signal at any moment leaves the run to remove it.
    BootCopy bootCopy;
    if (arguments.bootFile && !bootCopy.place(*arguments.bootFile, drive)) {
        return kBadArguments;
    }
    // Every output's writes ask this while they wait for a reader.
    const StopAsked stopAsked = [&signals] { return signals.check() != 0; };
    const DumpPlaces places{dumpFolder.fd(), DriveFiles::find(drive.string()), stopAsked};

    HeadlessHost host(arguments.hostOptions);
    prepareHost(host, runner, signals, attachment);
    // The trace outlives the shell that reports to it.
    TraceOutput tracing;
    ShellFace shell(host, drive, shellSettingsOf(arguments));
    if (!startTrace(arguments, host, shell, attachment, stopAsked, signals, tracing)) {
        return kBadArguments;
    }

    bool dumpFailed = false;
    const PointerDrawing pointer =
        arguments.drawPointer ? PointerDrawing::Draw : PointerDrawing::Leave;
    TimelinePlayer* player = arguments.eventsFile ? playTimeline(arguments, timeline, host, shell,
                                                                 places, pointer, dumpFailed)
                                                  : nullptr;
    std::optional<GifRecorder> gif;
    std::function<void(double)> captureAt;  // lives as long as the run that calls it
    if (arguments.gifFile) {
        startGif(arguments, host, shell, places, gif, captureAt);
    }

    const ExitReason reason = runShell(shell);
    const bool finalDumps = attachment == nullptr || !attachment->replaying();
    if (finalDumps) {
        dumpFailed |=
            !writeFinalDumps(arguments, host, shell, places, reason, pointer, gif, player);
    }
    tracing.flush();
    // The dumps above still list the backing files; then tmp is emptied as the shutdown
    // would have done.
    if (reason == ExitReason::Stopped && (!arguments.keepTmp || !finalDumps)) {
        shell.finishStoppedRun();
    }
    return exitStatusOfRun(signals, dumpFailed, reason);
}

}  // namespace dovrin
