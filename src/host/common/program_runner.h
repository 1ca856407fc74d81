// How both hosts run a program of the desk: in DOSBox (the default when it is on the PATH),
// through another runner of the user's as RUNNER FILE, or not at all. A file that is a
// program of this machine (an ELF binary or a #! script) runs only when the user allows it.
// The runner is found once, at start, against the user's PATH and current folder, so that
// nothing in the drive is ever taken for it.
//
// DOSBox runs boxed in: its commands are start-up commands in its own settings file, outside
// every folder it mounts, and a batch on a CD-ROM drive that no program can write; right
// after mounting the drive as C:, a status folder as D: and that batch's folder, it is
// switched to its secure mode, so a program can mount nothing more; and it runs under
// bubblewrap, seeing only the drive, its temporary folder and, read-only, the system's files
// and the display's sockets. Where bubblewrap cannot start, a program runs only from a drive
// with no link leading out of it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/host.h"

namespace dovrin {

enum class RunnerKind {
    DosBox,   // DOSBox: the drive as C:, its root current, the status read back
    Program,  // the user's runner, started as RUNNER FILE in the drive folder
    None,     // --runner none: nothing runs
    Missing,  // no --runner and no dosbox on the PATH
};

struct RunnerChoice {
    RunnerKind kind = RunnerKind::Missing;
    std::filesystem::path program;   // absolute; empty for None and Missing
    bool allowHostPrograms = false;  // files of this machine run directly
    bool withoutDisplay = false;     // DOSBox gets SDL's dummy video and audio drivers
    // bubblewrap, found on the PATH with the runner; empty when it is not there or the
    // environment's DOVRIN_NO_BUBBLEWRAP (set to anything) says not to use it.
    std::filesystem::path bubblewrap;
};

// DOSBox's status file as the run left it: the errorlevel 0-255 written as DOSBox writes it,
// or nullopt for anything else (the program may have written into the file).
std::optional<int> parseDosStatus(const std::string& text);

// The runner that `--runner` names (or DOSBox when it names none), resolved to an absolute
// path against the PATH (its relative and empty entries skipped) and the current folder.
// nullopt, with `error` set, when the named runner is not found, is no program, or lies
// inside the drive folder.
std::optional<RunnerChoice> chooseRunner(const std::optional<std::string>& option,
                                         const std::filesystem::path& driveFolder,
                                         std::string& error);

// The drive folder made absolute against the current folder, as both hosts use it.
std::filesystem::path absoluteDrive(const std::string& folder);

// What became of one program.
struct ProgramResult {
    bool ran = false;               // it was started and came to its end
    std::optional<int> exitStatus;  // its status, when known
    double seconds = 0;             // real time from start to end
    std::string failure;            // for the person at the machine; empty when all went well
};

// Runs one program at a time. start() returns at once; the host then waits for the end in
// its own way (redrawing its window, or blocking) and asks for the result.
class ProgramRunner {
public:
    explicit ProgramRunner(RunnerChoice choice);
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    const RunnerChoice& choice() const { return choice_; }

    // Starts the program; false when nothing was started (finish() says why).
    bool start(const ProgramRequest& request);
    // Whether the started program has ended, waiting at most `seconds` (a negative wait
    // lasts until it ends).
    bool waitForEnd(double seconds);
    // Ends the started program: a request to end, then, after a grace time, a kill.
    void stop();
    // The result of the last start, waiting for the program's end if need be; the temporary
    // folder of a DOSBox run is removed.
    ProgramResult finish();

private:
    bool startProcess(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, bool forDosBox);
    bool prepareDosBox(const ProgramRequest& request, std::vector<std::string>& arguments);
    // Whether bubblewrap starts here, tried once with the options a run uses.
    bool sandboxWorks();
    void readDosBoxStatus();
    void removeTemporaryFolder();

    RunnerChoice choice_;
    std::string dosName_;
    bool started_ = false;
    pid_t child_ = -1;
    int waitStatus_ = 0;
    bool viaDosBox_ = false;
    double startSeconds_ = 0;
    std::filesystem::path temporaryFolder_;
    std::optional<bool> sandboxWorks_;
    ProgramResult result_;
};

}  // namespace dovrin
