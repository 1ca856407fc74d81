// Programs of the desk, started for both hosts: in DOSBox through a batch file on a
// temporary drive D: that runs the program and writes its errorlevel back, through the
// user's runner, or, when allowed, directly as programs of this machine.
#include "host/common/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/shell_face.h"

// POSIX leaves declaring environ to the program; glibc declares it too, but only for GNU code.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace dovrin {

namespace fs = std::filesystem;

namespace {

// stop() waits this long between SIGTERM and SIGKILL.
constexpr double kStopGraceSeconds = 3;  // after the request to end, before the kill
// Sets how many tests and labels dosBoxBatch writes: one test for each level from 255 down to 1,
// and one block for each from 0 to 255.
constexpr int kHighestErrorlevel = 255;
constexpr const char* kStatusFile = "STATUS.TXT";
// The batch writes this word in place of a number when the program's file is not there, and
// readDosBoxStatus compares against it, so it must not consist of digits alone.
constexpr const char* kMissingMark = "missing";

// A steady clock, so that setting the time of day neither stretches nor cuts a wait. Its zero
// point is arbitrary: only differences between two calls mean anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The file type is tested too because a folder usually has its execute bit set and would pass
// access() alone. An error in looking the path up counts as not runnable.
bool isRunnableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// The program found on the PATH, whose relative and empty entries (which would mean
// whatever folder the search runs in) are skipped.
std::optional<fs::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH is read as an empty one: the loop finds no entry and the result is nullopt.
    std::istringstream entries(path != nullptr ? path : "");
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        const fs::path candidate = fs::path(entry) / name;
        if (isRunnableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Tells whether a path lies in a folder, after following links, so a link elsewhere that leads
// into the folder counts as inside. The comparison goes by whole path parts: against /a/drive,
// /a/drive/bin/x gives "bin/x" and is inside, while /a/drive2/x gives "../drive2/x" and is not.
// The folder itself gives "." and counts as inside.
bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path file = fs::weakly_canonical(path, error);
    const fs::path root = fs::weakly_canonical(folder, error);
    const fs::path relative = file.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// An ELF binary or a #! script: what this machine's kernel would run.
bool isHostProgram(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char start[4] = {};
    in.read(start, sizeof start);
    // A file that cannot be opened or is very short gives a small count here. The count is tested
    // before the bytes are, so such a file is simply no host program and goes on to the chosen
    // runner.
    const std::streamsize got = in.gcount();
    // The literal is in two pieces because E is a hexadecimal digit and would otherwise be read as
    // part of the \x7f escape.
    return (got >= 4 && std::memcmp(start,
                                    "\x7f"
                                    "ELF",
                                    4) == 0) ||
           (got >= 2 && start[0] == '#' && start[1] == '!');
}

// A name DOS takes as it is: up to 8 characters, a dot and up to 3, of the plain kind.
bool isPlainDosName(const std::string& name) {
    const std::size_t dot = name.find('.');
    // Without a dot, find gives npos and substr returns the whole name as the base.
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The split is at the first dot, so a second one ends up in the extension. "A.B.C" has the
    // extension "B.C", which is only 3 long and is refused by the search for a dot, not by the
    // length. "." and ".." fail on their empty base.
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find('.') != std::string::npos) {
        return false;
    }
    // prepareDosBox puts these names unquoted into the batch's lines, so a space, a percent sign
    // or a redirection character must not pass.
    for (const char c : base + extension) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("_-~!#$&@^", c) != nullptr;
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool writeTextFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The last non-empty line of a file, for a message about what went wrong.
std::string lastLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        // The batch's echo ends its lines the DOS way, with a carriage return that getline leaves
        // in place. Left there, it would make "0" fail the digit test in readDosBoxStatus.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

// DOSBox's settings for one run: no MIDI, Sound Blaster or Gravis card (whose set-up only
// writes noise), the PC speaker kept; no sound at all without a display.
std::string dosBoxSettings(bool withoutDisplay) {
    return std::string(
               "[sdl]\nfullscreen=false\n"
               "[mixer]\nnosound=") +
           (withoutDisplay ? "true" : "false") +
           "\n[midi]\nmpu401=none\nmididevice=none\n"
           "[sblaster]\nsbtype=none\noplmode=none\n"
           "[gus]\ngus=false\n"
           "[speaker]\npcspeaker=true\ntandy=off\ndisney=false\n"
           "[joystick]\njoysticktype=none\n"
           "[serial]\nserial1=disabled\nserial2=disabled\n"
           "[autoexec]\n";
}

// The batch that runs the program in its own folder and writes its errorlevel to D:. DOS
// tests an errorlevel only as "at least N", and a redirection on an IF line happens even when
// the test fails, so each value has its own test, highest first, and its own label.
std::string dosBoxBatch(const std::string& folder, const std::string& command,
                        const std::string& name) {
    const std::string statusPath = std::string("D:\\") + kStatusFile;
    // An empty folder, for a program at the top of the drive, gives "cd \", the root of C:.
    std::string batch = "@echo off\r\nc:\r\ncd \\" + folder + "\r\n";
    // Tested before the program is run, so that a file DOSBox does not see is told apart from a
    // program that ended with some status.
    batch += "if not exist " + name + " goto missing\r\n";
    batch += command + "\r\n";
    // With an errorlevel of 3, the tests for 255 down to 4 fail and "if errorlevel 3 goto s3"
    // jumps. Counting upwards instead, "if errorlevel 1" would already catch the 3.
    for (int level = kHighestErrorlevel; level >= 1; --level) {
        batch +=
            "if errorlevel " + std::to_string(level) + " goto s" + std::to_string(level) + "\r\n";
    }
    // The block for 0 comes first and has no label: it is reached by falling through when all the
    // tests have failed. Each block ends in exit, or the run would go on into the next one and
    // overwrite the status with a wrong number.
    for (int level = 0; level <= kHighestErrorlevel; ++level) {
        if (level > 0) {
            batch += ":s" + std::to_string(level) + "\r\n";
        }
        batch += "echo " + std::to_string(level) + ">" + statusPath + "\r\nexit\r\n";
    }
    batch += ":missing\r\necho " + std::string(kMissingMark) + ">" + statusPath + "\r\nexit\r\n";
    return batch;
}

// Turns a waitpid status into words. waitForEnd does not ask waitpid for stopped or continued
// children, so a status that is not a signal's is that of a normal exit, and WEXITSTATUS applies.
std::string describeEnd(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "ended with status " + std::to_string(WEXITSTATUS(waitStatus));
}

}  // namespace

// Used for program files as well as for the drive. The path is tidied as text alone, so "." and
// ".." parts go without the disk being read, links stay as they are and the file need not exist.
// If the absolute path cannot be formed, the text comes back unchanged.
fs::path absoluteDrive(const std::string& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    return error ? fs::path(folder) : absolute.lexically_normal();
}

// Settles only the kind and the path. The choice starts as Missing, and allowHostPrograms and
// withoutDisplay keep their defaults for the caller to set.
std::optional<RunnerChoice> chooseRunner(const std::optional<std::string>& option,
                                         const fs::path& driveFolder, std::string& error) {
    RunnerChoice choice;
    if (option && *option == "none") {
        choice.kind = RunnerKind::None;
        return choice;
    }
    if (option && option->empty()) {
        error = "--runner needs a program (or none)";
        return std::nullopt;
    }
    const std::string name = option ? *option : "dosbox";
    std::optional<fs::path> program;
    // As in a shell, a name with a slash is a path, taken against the current folder, and a bare
    // name is looked up on the PATH only. So "./emu" can name a file in the current folder and
    // "emu" cannot.
    if (name.find('/') != std::string::npos) {
        const fs::path path = absoluteDrive(name);
        if (isRunnableFile(path)) {
            program = path;
        }
    } else {
        program = findOnPath(name);
    }
    if (!program) {
        // Only a runner the user named is an error when it is not found. Without the option, the
        // hosts can still start, and start() reports the lack of DOSBox when a program is asked
        // for.
        if (!option) {
            return choice;  // Missing: said when a program is to run
        }
        error = "the runner \"" + name + "\" is " +
                (name.find('/') != std::string::npos ? "not a program that can be run"
                                                     : "not found on the PATH");
        return std::nullopt;
    }
    if (isInside(*program, driveFolder)) {
        error = "the runner \"" + program->string() +
                "\" lies inside the drive folder; a program of the drive is never the runner";
        return std::nullopt;
    }
    choice.program = *program;
    // The file name alone decides: /opt/bin/dosbox is driven with a batch and a status file, while
    // a runner of any other name is just given the program's path.
    choice.kind = program->filename() == "dosbox" ? RunnerKind::DosBox : RunnerKind::Program;
    return choice;
}

ProgramRunner::ProgramRunner(RunnerChoice choice) : choice_(std::move(choice)) {}

// The child is ended before its folder goes, since a running DOSBox has that folder mounted as D:
// and keeps its log in it.
ProgramRunner::~ProgramRunner() {
    if (child_ > 0) {
        stop();
    }
    removeTemporaryFolder();
}

bool ProgramRunner::start(const ProgramRequest& request) {
    // What the last run left is cleared first, so that finish() after a failed start gives this
    // start's failure and not an older result.
    result_ = ProgramResult{};
    started_ = false;
    dosName_ = request.dosName;
    viaDosBox_ = false;
    startSeconds_ = steadySeconds();
    const fs::path file = absoluteDrive(request.hostPath.string());
    std::vector<std::string> arguments;
    // Tested before the kind of runner, so an ELF file or script is not handed to DOSBox or to the
    // user's runner. Once allowed, it runs directly even when the kind is None.
    if (isHostProgram(file)) {
        if (!choice_.allowHostPrograms) {
            result_.failure = "dovrin: " + dosName_ +
                              " is a program of this machine, not of the PC: not run "
                              "(--allow-host-programs runs such files with your rights)";
            return false;
        }
        arguments = request.arguments;
        if (arguments.empty()) {
            arguments.push_back(file.string());
        }
        // The first word is also the path that startProcess spawns, so the name the request gave
        // there is replaced by the file's absolute path. The words after it are passed on as they
        // are.
        arguments.front() = file.string();
        return startProcess(arguments, request.workingFolder, false);
    }
    switch (choice_.kind) {
        case RunnerKind::None:
            result_.failure = "dovrin: " + dosName_ + " is not run (--runner none)";
            return false;
        case RunnerKind::Missing:
            result_.failure = "dovrin: cannot run " + dosName_ +
                              ": DOSBox is not installed (no dosbox on the PATH); "
                              "--runner PROGRAM chooses another PC emulator";
            return false;
        case RunnerKind::Program:
            return startProcess({choice_.program.string(), file.string()}, request.workingFolder,
                                false);
        case RunnerKind::DosBox:
            // Preparing can fail after the temporary folder has been made, so the folder is
            // removed here. finish() returns early when nothing was started and would leave it.
            if (!prepareDosBox(request, arguments)) {
                removeTemporaryFolder();
                return false;
            }
            // Makes finish() take the exit status from the batch's file: DOSBox's own exit status
            // says only how DOSBox ended.
            viaDosBox_ = true;
            return startProcess(arguments, temporaryFolder_, true);
    }
    return false;
}

// Translates the request into DOS terms, writes the settings and the batch into a new temporary
// folder, and fills in DOSBox's command line. On false, result_.failure is set and the folder may
// already exist; start() removes it.
bool ProgramRunner::prepareDosBox(const ProgramRequest& request,
                                  std::vector<std::string>& arguments) {
    const fs::path root = absoluteDrive(request.workingFolder.string());
    const fs::path relative = absoluteDrive(request.hostPath.string()).lexically_relative(root);
    const std::string cannot = "dovrin: cannot run " + dosName_ + " in DOSBox: ";
    // A relative path that begins with ".." leaves the folder that becomes C:. A double quote in
    // the root would end the quoted path of the mount command early.
    if (relative.empty() || *relative.begin() == ".." ||
        root.string().find('"') != std::string::npos) {
        result_.failure = cannot + "it is not beneath a drive folder DOSBox can mount";
        return false;
    }
    std::string folder;
    std::string name;
    // Each part is held in name until another follows, so the last one stays as the file and the
    // rest become the folder. For games/chess/play.exe, name goes from GAMES to CHESS to PLAY.EXE,
    // while folder grows from empty to GAMES to GAMES\CHESS.
    for (const fs::path& part : relative) {
        if (!isPlainDosName(part.string())) {
            result_.failure = cannot + "\"" + part.string() + "\" is not a plain DOS name";
            return false;
        }
        if (!name.empty()) {
            folder += (folder.empty() ? "" : "\\") + name;
        }
        name = asciiUpperCase(part.string());
    }
    std::string command = name;
    // Starts at 1 because word 0 stands for the program itself, which name already gives.
    for (std::size_t i = 1; i < request.arguments.size(); ++i) {
        command += " " + request.arguments[i];
    }

    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "dovrin-dosbox-XXXXXX").string();
    // mkdtemp replaces the six X's in the string itself, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        result_.failure = cannot + "no temporary folder (" + std::strerror(errno) + ")";
        return false;
    }
    // Set only once the folder exists, so removeTemporaryFolder deletes nothing that this run did
    // not create.
    temporaryFolder_ = pattern;
    const fs::path settings = temporaryFolder_ / "dosbox.conf";
    if (!writeTextFile(settings, dosBoxSettings(choice_.withoutDisplay)) ||
        !writeTextFile(temporaryFolder_ / "RUN.BAT", dosBoxBatch(folder, command, name))) {
        result_.failure = cannot + "cannot write its files in " + temporaryFolder_.string();
        return false;
    }
    // DOSBox carries out the -c commands in order, so both drives are mounted before the batch on
    // D: is called.
    arguments = {choice_.program.string(),
                 "-conf",
                 settings.string(),
                 "-c",
                 "mount c \"" + root.string() + "\"",
                 "-c",
                 "mount d \"" + temporaryFolder_.string() + "\"",
                 "-c",
                 "d:\\RUN.BAT"};
    return true;
}

// Spawns arguments[0] with the given words in the given folder. posix_spawn does not search the
// PATH, and the change of folder comes before the program is loaded, so arguments[0] has to be an
// absolute path.
bool ProgramRunner::startProcess(const std::vector<std::string>& arguments, const fs::path& folder,
                                 bool forDosBox) {
    // argv needs pointers to writable characters, so the words are copied. The copy must outlive
    // the spawn and must not change once its pointers are taken.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // DOSBox gets the temporary folder as its home, so the user's own settings are neither
    // read nor written; the X display keeps its key file.
    std::vector<std::string> environment;
    const char* home = std::getenv("HOME");
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // Variables that are set anew below are left out here, since with two entries of one name
        // it would be unclear which one DOSBox reads. rfind with position 0 tests only the start
        // of the entry.
        const bool replaced =
            forDosBox &&
            (variable.rfind("HOME=", 0) == 0 || variable.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
             (choice_.withoutDisplay && (variable.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                                         variable.rfind("SDL_AUDIODRIVER=", 0) == 0)));
        if (!replaced) {
            environment.push_back(variable);
        }
    }
    if (forDosBox) {
        environment.push_back("HOME=" + temporaryFolder_.string());
        environment.push_back("XDG_CONFIG_HOME=" + temporaryFolder_.string());
        // X programs look for .Xauthority in HOME, which now points at the temporary folder, so
        // the path in the real home is passed on. A variable the user has set was already copied
        // by the loop above.
        if (std::getenv("XAUTHORITY") == nullptr && home != nullptr) {
            environment.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority");
        }
        if (choice_.withoutDisplay) {
            environment.push_back("SDL_VIDEODRIVER=dummy");
            environment.push_back("SDL_AUDIODRIVER=dummy");
        }
    }
    // The pointers are taken only after the last push_back, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folderText = folder.string();
    if (!folderText.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folderText.c_str());
    }
    const std::string log = (temporaryFolder_ / "dosbox.log").string();
    if (forDosBox) {
        // What DOSBox says about itself goes to a log, read back only when it fails.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Has to follow the opening of the log: the actions run in order, and stderr becomes a
        // copy of whatever stdout is at that moment.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const int spawnError =
        posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno. The child's pid is
    // unspecified then, so child_ is put back to -1, or stop() might signal some other process.
    if (spawnError != 0) {
        child_ = -1;
        result_.failure = "dovrin: cannot run " + dosName_ + ": " +
                          (arguments.front() == choice_.program.string()
                               ? choice_.program.filename().string() + ": "
                               : std::string()) +
                          std::strerror(spawnError);
        removeTemporaryFolder();
        return false;
    }
    started_ = true;
    return true;
}

// Polls every 10 ms until the deadline, or blocks in waitpid when seconds is negative. With 0 it
// looks once and returns. It returns true at once when there is no child, so it may be called
// again after the end.
bool ProgramRunner::waitForEnd(double seconds) {
    const double deadline = steadySeconds() + seconds;
    while (child_ > 0) {
        const pid_t done = waitpid(child_, &waitStatus_, seconds < 0 ? 0 : WNOHANG);
        // A call interrupted by a signal is tried again. Once the child is reaped its pid may be
        // given to another process, so child_ is cleared, while waitStatus_ stays for finish().
        if (done == child_ || (done < 0 && errno != EINTR)) {
            child_ = -1;
            break;
        }
        if (seconds >= 0) {
            if (steadySeconds() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

// started_ stays set, so finish() still reports how the stopped program ended and removes its
// folder.
void ProgramRunner::stop() {
    if (child_ <= 0) {
        return;
    }
    kill(child_, SIGTERM);
    if (!waitForEnd(kStopGraceSeconds)) {
        kill(child_, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait needs no limit. It reaps the child,
        // which would otherwise remain as a zombie.
        waitForEnd(-1);
    }
}

ProgramResult ProgramRunner::finish() {
    if (!started_) {
        return result_;  // nothing ran: the failure says why
    }
    // Cleared so that a second call returns the stored result instead of working it out again from
    // a folder that is gone.
    started_ = false;
    waitForEnd(-1);
    result_.ran = true;
    result_.seconds = steadySeconds() - startSeconds_;
    const bool cleanEnd = WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0;
    if (!viaDosBox_) {
        if (WIFEXITED(waitStatus_)) {
            result_.exitStatus = WEXITSTATUS(waitStatus_);
        }
        if (!cleanEnd) {
            result_.failure = "dovrin: " + dosName_ + " " + describeEnd(waitStatus_);
        }
    } else if (!cleanEnd) {
        // Read before the folder, and the log with it, is removed below.
        const std::string said = lastLine(temporaryFolder_ / "dosbox.log");
        result_.failure = "dovrin: DOSBox " + describeEnd(waitStatus_) + " while running " +
                          dosName_ + (said.empty() ? "" : " (it said: " + said + ")");
    } else {
        readDosBoxStatus();
    }
    removeTemporaryFolder();
    return result_;
}

// Called only when DOSBox itself ended with status 0. An absent file reads as an empty line, which
// happens when DOSBox is closed before the batch reaches its echo; exitStatus then stays empty, as
// it does for the missing mark. "0" sets exitStatus and no failure, "3" sets both.
void ProgramRunner::readDosBoxStatus() {
    const std::string status = lastLine(temporaryFolder_ / kStatusFile);
    if (status == kMissingMark) {
        result_.failure = "dovrin: DOSBox did not find " + dosName_;
    } else if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos) {
        result_.failure = "dovrin: " + dosName_ + " did not come to its end in DOSBox";
    } else {
        result_.exitStatus = std::stoi(status);
        if (*result_.exitStatus != 0) {
            result_.failure = "dovrin: " + dosName_ + " ended with status " + status;
        }
    }
}

// Forgetting the path makes further calls harmless, so finish() and the destructor can both call
// this. The error code form of remove_all reports a failed deletion without throwing, and it is
// ignored.
void ProgramRunner::removeTemporaryFolder() {
    if (!temporaryFolder_.empty()) {
        std::error_code error;
        fs::remove_all(temporaryFolder_, error);
        temporaryFolder_.clear();
    }
}

}  // namespace dovrin
