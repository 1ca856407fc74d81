// Programs of the desk, started for both hosts: in DOSBox, whose start-up commands run the
// program and write its errorlevel to a status folder mounted as D:, through the user's
// runner, or, when allowed, directly as programs of this machine. Every child starts in a
// process group of its own with no signal blocked or ignored, and is killed when the shell
// ends.
#include "host/common/program_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/shell_face.h"

// POSIX leaves declaring environ to the program; glibc declares it too, but only for GNU code.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace dovrin {

namespace fs = std::filesystem;

namespace {

constexpr double kStopGraceSeconds = 3;  // after the request to end, before the kill
constexpr int kHighestErrorlevel = 255;
constexpr const char* kStatusFile = "STATUS.TXT";
constexpr const char* kMissingMark = "missing";
constexpr std::size_t kLongestStatus = 16;         // bytes of the status file read at most
constexpr std::size_t kLogTail = 4096;             // bytes of DOSBox's log read for a message
constexpr std::size_t kMostFolderEntries = 65536;  // names compared in one folder of the drive
constexpr std::size_t kMostDriveEntries = 200000;  // entries the search for links looks at
// The longest host path of a drive's entry that DOSBox takes: it builds a folder's path with a
// DOS name of 12 characters after it in a buffer of 256 bytes, and a longer one overflows it.
constexpr std::size_t kLongestDosBoxPath = 242;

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

// A name DOS takes as it is: up to 8 characters, a dot and up to 3, of the plain kind, and no
// "@" first (which a command line reads as "do not echo").
bool isPlainDosName(const std::string& name) {
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find('.') != std::string::npos || base.front() == '@') {
        return false;
    }
    for (const char c : base + extension) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("_-~!#$&@^", c) != nullptr;
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Whether a host path can stand quoted in a start-up command of DOSBox as it is: no line
// break or other control character, no quote, no "%" (which names a variable there).
bool isQuotablePath(const std::string& path) {
    for (const char c : path) {
        if (isControl(c) || c == '"' || c == '%') {
            return false;
        }
    }
    return true;
}

// An argument that DOS reads as a word: nothing that redirects, pipes, quotes or expands.
bool isPlainArgument(const std::string& word) {
    for (const char c : word) {
        if (isControl(c) || std::strchr("\"%<>|", c) != nullptr) {
            return false;
        }
    }
    return !word.empty();
}

// The text with each control character shown as "?", for a message.
std::string printable(std::string text) {
    for (char& c : text) {
        if (isControl(c)) {
            c = '?';
        }
    }
    return text;
}

// Another file of the folder that DOS may name as `name`, when there is one; empty otherwise.
// That is one of another letter case (GAME.COM beside game.com) or, for a name with a "~",
// any name too long for DOS, which DOSBox shortens to one with a "~" (gamefiles.com might be
// GAMEFI~1.COM). The folder is read up to a bound.
std::string sameDosName(const fs::path& folder, const std::string& name) {
    const std::string wanted = asciiUpperCase(name);
    const bool generatedLike = name.find('~') != std::string::npos;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    std::size_t seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostFolderEntries;
         entries.increment(error), ++seen) {
        std::string other = entries->path().filename().string();
        if (other != name &&
            (asciiUpperCase(other) == wanted || (generatedLike && !isPlainDosName(other)))) {
            return other;
        }
    }
    return "";
}

// What in the drive leads out of it: a link whose target lies outside ("symout -> /elsewhere"),
// a file with names outside (a hard link), each "" when there is none; or too many entries to
// look at them all.
struct LinksOut {
    std::string link;
    std::string hardLink;
    std::string unreadable;  // a folder or entry that cannot be looked at, which might hide one
    std::string tooLong;     // an entry whose host path is longer than DOSBox takes
    bool tooLarge = false;
};

// The link at `entry` as "ENTRY -> TARGET" when it leads out of root or nowhere, else empty.
std::string linkLeadingOut(const fs::path& entry, const fs::path& root) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(entry, linkError);
    const fs::path leadsTo = fs::weakly_canonical(
        target.is_absolute() ? target : entry.parent_path() / target, linkError);
    if (linkError || !isInside(leadsTo, root)) {
        return entry.lexically_relative(root).string() + " -> " + target.string();
    }
    return {};
}

LinksOut findLinksOut(const fs::path& drive) {
    LinksOut found;
    if (drive.string().size() > kLongestDosBoxPath) {
        found.tooLong = drive.string();
        return found;
    }
    std::error_code error;
    const fs::path root = fs::weakly_canonical(drive, error);
    fs::recursive_directory_iterator entries(root, error);
    // Each file with more than one name: its names in the drive, its names in all.
    std::map<std::pair<dev_t, ino_t>, std::pair<nlink_t, nlink_t>> shared;
    std::map<std::pair<dev_t, ino_t>, fs::path> firstName;
    std::size_t seen = 0;
    fs::path last = root;
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        if (++seen > kMostDriveEntries) {
            found.tooLarge = true;
            return found;
        }
        last = entries->path();
        // The path as DOSBox builds it, from the drive folder's path as it is mounted.
        const std::string mounted = (drive / last.lexically_relative(root)).string();
        if (mounted.size() > kLongestDosBoxPath) {
            found.tooLong = mounted;
            return found;
        }
        struct stat info {};
        if (lstat(last.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                found.unreadable = last.lexically_relative(root).string();
                return found;
            }
            continue;
        }
        if (S_ISLNK(info.st_mode) && found.link.empty()) {
            found.link = linkLeadingOut(entries->path(), root);
        } else if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
            const std::pair<dev_t, ino_t> file = {info.st_dev, info.st_ino};
            std::pair<nlink_t, nlink_t>& names = shared[file];
            ++names.first;
            names.second = info.st_nlink;
            firstName.emplace(file, entries->path().lexically_relative(root));
        }
    }
    // A folder that cannot be read ends the search, and what it holds is not known.
    if (error) {
        found.unreadable = last == root ? "." : last.lexically_relative(root).string();
        return found;
    }
    for (const auto& [file, names] : shared) {
        if (names.first < names.second) {
            found.hardLink = firstName[file].string();
            break;
        }
    }
    return found;
}

// The temporary folders of DOSBox runs are named after the shell that made them.
const std::string kTemporaryPrefix = "dovrin-dosbox-";
constexpr std::size_t kMostTemporaryEntries = 4096;  // entries looked at for stale folders

// Removes the temporary folders, of this user, that shells which no longer run left behind
// (a shell killed outright cannot remove its own).
void removeStaleFolders(const fs::path& temporaryRoot) {
    std::error_code error;
    fs::directory_iterator entries(temporaryRoot, error);
    std::size_t seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostTemporaryEntries;
         entries.increment(error), ++seen) {
        const std::string name = entries->path().filename().string();
        if (name.rfind(kTemporaryPrefix, 0) != 0) {
            continue;
        }
        const std::string rest = name.substr(kTemporaryPrefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash > 9 ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const pid_t owner = static_cast<pid_t>(std::atol(rest.substr(0, dash).c_str()));
        struct stat info {};
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH &&
            lstat(entries->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == geteuid()) {
            std::error_code removeError;
            fs::remove_all(entries->path(), removeError);
        }
    }
}

bool writeTextFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Up to `most` bytes from the end of a file, which must be a plain file (not a link).
std::string fileTail(const fs::path& path, std::size_t most) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > most) {
        in.seekg(static_cast<std::streamoff>(size - most));
    }
    std::string text(std::min(size, most), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The last non-empty line of a file's end, for a message about what went wrong.
std::string lastLine(const fs::path& path) {
    std::istringstream in(fileTail(path, kLogTail));
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            last = line;
        }
    }
    return printable(last);
}

// DOSBox's settings for one run: no MIDI, Sound Blaster or Gravis card (whose set-up only
// writes noise), the PC speaker kept; no sound at all without a display. Then the start-up
// commands, which live only here, outside every folder DOSBox mounts: the drive as C:, the
// status folder as D:, the folder of the run's batch as E:, a CD-ROM drive that no program
// can write; secure mode at once (no MOUNT, IMGMOUNT or BOOT from here on); then the batch.
std::string dosBoxSettings(bool withoutDisplay, const fs::path& drive, const fs::path& statusFolder,
                           const fs::path& batchFolder) {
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
           "[autoexec]\n@echo off\nmount c \"" +
           drive.string() + "\"\nmount d \"" + statusFolder.string() + "\"\nmount e \"" +
           batchFolder.string() + "\" -t cdrom\nconfig -securemode\ne:\\RUN.BAT\n";
}

// The batch that runs the program as a command line typed at C:\ (its full path, the drive's
// root current, so a file it writes by a plain name lands beside dovrin.ini) and writes its
// errorlevel to D:. DOS tests an errorlevel only as "at least N", and a redirection on an IF
// line happens even when the test fails, so each value has its own test, highest first, and
// its own label. (DOSBox keeps its start-up commands in 4 KiB, too little for these.)
std::string dosBoxBatch(const std::string& program, const std::string& tail) {
    const std::string statusPath = std::string("D:\\") + kStatusFile;
    std::string batch = "@echo off\r\nc:\r\ncd \\\r\n";
    batch += "if not exist " + program + " goto missing\r\n";
    batch += program + tail + "\r\n";
    for (int level = kHighestErrorlevel; level >= 1; --level) {
        batch +=
            "if errorlevel " + std::to_string(level) + " goto s" + std::to_string(level) + "\r\n";
    }
    for (int level = 0; level <= kHighestErrorlevel; ++level) {
        if (level > 0) {
            batch += ":s" + std::to_string(level) + "\r\n";
        }
        batch += "echo " + std::to_string(level) + ">" + statusPath + "\r\nexit\r\n";
    }
    batch += ":missing\r\necho " + std::string(kMissingMark) + ">" + statusPath + "\r\nexit\r\n";
    return batch;
}

void addUnshare(std::vector<std::string>& words, bool shareDisplayIpc, bool shareNetwork) {
    words.insert(words.end(), {"--die-with-parent", "--new-session", "--unshare-user-try",
                               "--unshare-pid", "--unshare-uts", "--unshare-cgroup-try"});
    if (!shareDisplayIpc) {
        words.emplace_back("--unshare-ipc");
    }
    if (!shareNetwork) {
        words.emplace_back("--unshare-net");
    }
}

// An X display reached over the network rather than through its socket in /tmp/.X11-unix.
bool displayOverNetwork() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0' && display[0] != ':' &&
           std::strncmp(display, "unix:", 5) != 0;
}

// What bubblewrap lets DOSBox see: the system's programs, libraries and the few settings
// they read, read-only; a /dev, /proc and /tmp of its own; the display's and the sound
// server's sockets; the temporary folder and the drive, writable. Nothing else of the host,
// so a link in the drive that leads out of it reaches nothing.
std::vector<std::string> sandboxWords(const fs::path& bubblewrap, const fs::path& runner,
                                      const fs::path& temporary, const fs::path& drive,
                                      bool withoutDisplay) {
    std::vector<std::string> words = {bubblewrap.string()};
    addUnshare(words, !withoutDisplay, !withoutDisplay && displayOverNetwork());
    const auto roBind = [&words](const std::string& path) {
        words.insert(words.end(), {"--ro-bind-try", path, path});
    };
    for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        roBind(system);
    }
    for (const char* setting :
         {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/ld.so.preload",
          "/etc/passwd", "/etc/group", "/etc/nsswitch.conf", "/etc/localtime", "/etc/machine-id",
          "/etc/alsa", "/etc/asound.conf", "/etc/pulse", "/etc/X11", "/etc/fonts"}) {
        roBind(setting);
    }
    words.insert(words.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
    if (!withoutDisplay) {
        roBind("/tmp/.X11-unix");
        const char* authority = std::getenv("XAUTHORITY");
        const char* home = std::getenv("HOME");
        if (authority != nullptr && authority[0] == '/') {
            roBind(authority);
        } else if (home != nullptr && home[0] == '/') {
            roBind(std::string(home) + "/.Xauthority");
        }
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && wayland[0] == '/') {
            roBind(wayland);
        } else if (runtime != nullptr && runtime[0] == '/') {
            if (wayland != nullptr && wayland[0] != '\0') {
                roBind(std::string(runtime) + "/" + wayland);
            }
            roBind(std::string(runtime) + "/pulse/native");
            roBind(std::string(runtime) + "/pipewire-0");
        }
        words.insert(words.end(), {"--dev-bind-try", "/dev/snd", "/dev/snd"});
    }
    roBind(runner.string());
    words.insert(words.end(),
                 {"--bind", temporary.string(), temporary.string(), "--bind", drive.string(),
                  drive.string(), "--chdir", temporary.string(), "--"});
    return words;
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

// What a child is started with, made ready before the fork: from then to the exec only
// calls that are safe in a forked child of a program with threads.
struct ChildPlan {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::string folder;  // empty: the shell's own
    std::string log;     // empty: the shell's standard output and error
    bool quiet = false;  // standard output and error to /dev/null
    // A network of its own (no link to any other machine, not even this one): DOSBox's
    // serial ports and IPX, which any program can set up through CONFIG -set, reach no one.
    // Without the right to make one, with a user namespace whose only user is the shell's.
    bool ownNetwork = false;
    std::string userMap;   // "uid uid 1"
    std::string groupMap;  // "gid gid 1"
};

// Writes the text to a file of /proc; only calls that are safe in a forked child.
bool writeProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Takes the calling process into a network of its own, where the system lets it; where it
// does not (no user namespaces), the process stays in the shell's network. Returns 0, or the
// error of a user namespace made but not set up (its user would own no file).
int enterOwnNetwork(const ChildPlan& plan) {
    if (unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return 0;
    }
    if (writeProcFile("/proc/self/setgroups", "deny") &&
        writeProcFile("/proc/self/uid_map", plan.userMap) &&
        writeProcFile("/proc/self/gid_map", plan.groupMap)) {
        return 0;
    }
    return errno != 0 ? errno : EPERM;
}

// The words as the NULL-ended array of pointers that execve takes.
std::vector<char*> wordPointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child after the fork: leaves the shell's signals and files behind, enters the
// plan's folder and output, and runs the program; a failure is written to reportFd.
[[noreturn]] void becomeChild(ChildPlan& plan, char* const* argv, char* const* envp,
                              const char* folder, const char* output, int reportFd, pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);  // the shell already ended
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            sigaction(signal, &byDefault, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // None of the shell's files (dumps, pipes, the drive's) goes to the child.
    if (reportFd > 3) {
        close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
    }
    close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
    int failure = plan.ownNetwork ? enterOwnNetwork(plan) : 0;
    if (failure == 0 && folder != nullptr && chdir(folder) != 0) {
        failure = errno;
    }
    if (failure == 0 && output != nullptr) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0) {
            failure = errno;
        }
    }
    if (failure == 0) {
        execve(argv[0], argv, envp);
        failure = errno;
    }
    (void)!write(reportFd, &failure, sizeof failure);
    _exit(127);
}

// Starts the child in a process group of its own, with the default action for every signal,
// none blocked, none of the shell's files open but its standard ones, and a kill when the
// shell ends. Returns its id, or -1 with `error` set.
pid_t startChild(ChildPlan& plan, int& error) {
    std::vector<char*> argv = wordPointers(plan.words);
    std::vector<char*> envp = wordPointers(plan.environment);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const pid_t parent = getpid();
    const char* folder = plan.folder.empty() ? nullptr : plan.folder.c_str();
    const char* output = plan.quiet ? "/dev/null" : plan.log.empty() ? nullptr : plan.log.c_str();
    const pid_t child = fork();
    if (child == 0) {
        becomeChild(plan, argv.data(), envp.data(), folder, output, report[1], parent);
    }
    close(report[1]);
    if (child < 0) {
        error = errno;
        close(report[0]);
        return -1;
    }
    setpgid(child, child);
    int failure = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        error = failure;
        return -1;
    }
    return child;
}

// Why DOSBox cannot mount the drive to run the program at `relative` beneath it, or empty.
std::string driveRefusal(const fs::path& root, const fs::path& relative) {
    if (relative.empty() || *relative.begin() == "..") {
        return "it is not beneath a drive folder DOSBox can mount";
    }
    if (!isQuotablePath(root.string())) {
        return "the drive folder's path \"" + printable(root.string()) +
               "\" holds a control character, a quote or a %, which DOSBox would "
               "read as part of a command";
    }
    return {};
}

// The DOS path of the program beneath the drive ("C:\GAMES\RUN.EXE"); none, with why, when a
// part of it is no plain DOS name or has a twin that is the same name in DOS.
std::optional<std::string> dosProgramPath(const fs::path& root, const fs::path& relative,
                                          std::string& why) {
    std::string program = "C:";
    fs::path hostFolder = root;
    for (const fs::path& part : relative) {
        const std::string partName = part.string();
        if (!isPlainDosName(partName)) {
            why = "\"" + printable(partName) +
                  "\" is not a plain DOS name (up to 8 letters, digits or _-~!#$&^ "
                  "with an extension of up to 3, no @ first)";
            return std::nullopt;
        }
        const std::string twin = sameDosName(hostFolder, partName);
        if (!twin.empty()) {
            why = "\"" + partName + "\" and \"" + printable(twin) + "\" are both " +
                  asciiUpperCase(partName) + " in DOS, so DOSBox might run either";
            return std::nullopt;
        }
        hostFolder /= part;
        program += "\\" + asciiUpperCase(partName);
    }
    return program;
}

// The program's arguments after its name, each after a blank; none, with why, when one holds
// a character DOS would read as more than a word.
std::optional<std::string> dosArgumentTail(const std::vector<std::string>& arguments,
                                           std::string& why) {
    std::string tail;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!isPlainArgument(arguments[i])) {
            why = "its argument \"" + printable(arguments[i]) +
                  "\" holds a character that DOS would read as more than a word";
            return std::nullopt;
        }
        tail += " " + arguments[i];
    }
    return tail;
}

// Why the drive's search for links leading out of it refuses the run, or empty; a link by name
// is left to the caller, which knows whether bubblewrap hides it.
std::string linksRefusal(const LinksOut& links) {
    if (links.tooLarge) {
        return "the drive has more than " + std::to_string(kMostDriveEntries) +
               " entries to search for links leading out of it";
    }
    if (!links.tooLong.empty()) {
        return "the path \"" + printable(links.tooLong) + "\" is " +
               std::to_string(links.tooLong.size()) + " bytes long, more than the " +
               std::to_string(kLongestDosBoxPath) + " DOSBox takes";
    }
    if (!links.unreadable.empty()) {
        return "the drive's " + printable(links.unreadable) +
               " cannot be read, so it cannot be searched for links leading out of "
               "the drive, which a program could write through";
    }
    if (!links.hardLink.empty()) {
        return "the drive's file " + printable(links.hardLink) +
               " is also a file outside the drive (a hard link), which a program "
               "could write through";
    }
    return {};
}

// Makes the run's own temporary folder, after removing those of runs that are gone; none,
// with why, when its path would not do for DOSBox or it cannot be made.
std::optional<fs::path> makeTemporaryFolder(std::string& why) {
    std::error_code error;
    const fs::path temporaryRoot = fs::temp_directory_path(error);
    removeStaleFolders(temporaryRoot);
    std::string pattern =
        (temporaryRoot / (kTemporaryPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!isQuotablePath(pattern)) {
        why = "the temporary folder's path \"" + printable(pattern) +
              "\" holds a control character, a quote or a %";
        return std::nullopt;
    }
    // Its deepest entry DOSBox sees is status/STATUS.TXT.
    if (pattern.size() + std::strlen("/status/") + std::strlen(kStatusFile) > kLongestDosBoxPath) {
        why = "the temporary folder's path \"" + printable(pattern) +
              "\" is too long for DOSBox (TMPDIR chooses another)";
        return std::nullopt;
    }
    if (mkdtemp(pattern.data()) == nullptr) {
        why = std::string("no temporary folder (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return fs::path(pattern);
}

}  // namespace

std::optional<int> parseDosStatus(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n') {
        digits.pop_back();
    }
    if (!digits.empty() && digits.back() == '\r') {
        digits.pop_back();
    }
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int value = 0;
    for (const char digit : digits) {
        value = value * 10 + (digit - '0');
    }
    if (value > kHighestErrorlevel) {
        return std::nullopt;
    }
    return value;
}

// Used for program files as well as for the drive. The path is tidied as text alone, so "." and
// ".." parts go without the disk being read, links stay as they are and the file need not exist.
// If the absolute path cannot be formed, the text comes back unchanged.
fs::path absoluteDrive(const std::string& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    return error ? fs::path(folder) : absolute.lexically_normal();
}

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
    if (name.find('/') != std::string::npos) {
        const fs::path path = absoluteDrive(name);
        if (isRunnableFile(path)) {
            program = path;
        }
    } else {
        program = findOnPath(name);
    }
    if (!program) {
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
    choice.kind = program->filename() == "dosbox" ? RunnerKind::DosBox : RunnerKind::Program;
    if (choice.kind == RunnerKind::DosBox && std::getenv("DOVRIN_NO_BUBBLEWRAP") == nullptr) {
        choice.bubblewrap = findOnPath("bwrap").value_or(fs::path());
    }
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
    result_ = ProgramResult{};
    started_ = false;
    dosName_ = printable(request.dosName);
    viaDosBox_ = false;
    startSeconds_ = steadySeconds();
    const fs::path file = absoluteDrive(request.hostPath.string());
    std::vector<std::string> arguments;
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
            if (!prepareDosBox(request, arguments)) {
                removeTemporaryFolder();
                return false;
            }
            viaDosBox_ = true;
            return startProcess(arguments, temporaryFolder_, true);
    }
    return false;
}

bool ProgramRunner::prepareDosBox(const ProgramRequest& request,
                                  std::vector<std::string>& arguments) {
    const fs::path root = absoluteDrive(request.workingFolder.string());
    const fs::path relative = absoluteDrive(request.hostPath.string()).lexically_relative(root);
    const std::string cannot = "dovrin: cannot run " + dosName_ + " in DOSBox: ";
    std::string why = driveRefusal(root, relative);
    std::optional<std::string> program;
    std::optional<std::string> tail;
    if (why.empty()) {
        program = dosProgramPath(root, relative, why);
    }
    if (program) {
        tail = dosArgumentTail(request.arguments, why);
    }
    if (!program || !tail) {
        result_.failure = cannot + why;
        return false;
    }
    // A hard link writes through whatever DOSBox sees; a link by name, only without bubblewrap.
    const LinksOut links = findLinksOut(root);
    if (const std::string refused = linksRefusal(links); !refused.empty()) {
        result_.failure = cannot + refused;
        return false;
    }
    if (!links.link.empty() && !sandboxWorks()) {
        const std::string noSandbox = choice_.bubblewrap.empty()
                                          ? (std::getenv("DOVRIN_NO_BUBBLEWRAP") != nullptr
                                                 ? "DOVRIN_NO_BUBBLEWRAP is set"
                                                 : "bubblewrap (bwrap) is not installed")
                                          : "bubblewrap (bwrap) cannot start here";
        result_.failure = cannot + noSandbox + ", and the drive holds a link leading out of it (" +
                          printable(links.link) + "), which DOSBox would follow";
        return false;
    }

    std::optional<fs::path> made = makeTemporaryFolder(why);
    if (!made) {
        result_.failure = cannot + why;
        return false;
    }
    temporaryFolder_ = *made;
    std::error_code error;
    const fs::path statusFolder = temporaryFolder_ / "status";
    const fs::path batchFolder = temporaryFolder_ / "run";
    const fs::path home = temporaryFolder_ / "home";
    const fs::path settings = temporaryFolder_ / "dosbox.conf";
    if (!fs::create_directory(statusFolder, error) || !fs::create_directory(batchFolder, error) ||
        !fs::create_directory(home, error) ||
        !writeTextFile(settings,
                       dosBoxSettings(choice_.withoutDisplay, root, statusFolder, batchFolder)) ||
        !writeTextFile(batchFolder / "RUN.BAT", dosBoxBatch(*program, *tail))) {
        result_.failure = cannot + "cannot write its files in " + temporaryFolder_.string();
        return false;
    }
    arguments.clear();
    if (sandboxWorks()) {
        arguments = sandboxWords(choice_.bubblewrap, choice_.program, temporaryFolder_, root,
                                 choice_.withoutDisplay);
    }
    arguments.insert(arguments.end(), {choice_.program.string(), "-conf", settings.string()});
    return true;
}

bool ProgramRunner::sandboxWorks() {
    if (!sandboxWorks_) {
        sandboxWorks_ = false;
        if (!choice_.bubblewrap.empty()) {
            ChildPlan plan;
            plan.words = {choice_.bubblewrap.string()};
            addUnshare(plan.words, false, false);
            plan.words.insert(plan.words.end(), {"--ro-bind", "/", "/", "true"});
            plan.environment = {"PATH=/usr/bin:/bin"};
            plan.quiet = true;
            int error = 0;
            const pid_t probe = startChild(plan, error);
            int status = 0;
            if (probe > 0) {
                while (waitpid(probe, &status, 0) < 0 && errno == EINTR) {
                }
                sandboxWorks_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
    }
    return *sandboxWorks_;
}

bool ProgramRunner::startProcess(const std::vector<std::string>& arguments, const fs::path& folder,
                                 bool forDosBox) {
    ChildPlan plan;
    plan.words = arguments;
    plan.folder = folder.string();

    // DOSBox gets a home in the temporary folder, so the user's own settings are neither
    // read nor written; the X display keeps its key file.
    const char* home = std::getenv("HOME");
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const bool replaced =
            forDosBox &&
            (variable.rfind("HOME=", 0) == 0 || variable.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
             (choice_.withoutDisplay && (variable.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                                         variable.rfind("SDL_AUDIODRIVER=", 0) == 0)));
        if (!replaced) {
            plan.environment.push_back(variable);
        }
    }
    if (forDosBox) {
        const std::string ownHome = (temporaryFolder_ / "home").string();
        plan.environment.push_back("HOME=" + ownHome);
        plan.environment.push_back("XDG_CONFIG_HOME=" + ownHome);
        if (std::getenv("XAUTHORITY") == nullptr && home != nullptr) {
            plan.environment.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority");
        }
        if (choice_.withoutDisplay) {
            plan.environment.push_back("SDL_VIDEODRIVER=dummy");
            plan.environment.push_back("SDL_AUDIODRIVER=dummy");
        }
        // What DOSBox says about itself goes to a log, read back only when it fails.
        plan.log = (temporaryFolder_ / "dosbox.log").string();
        // Bubblewrap gives DOSBox a network of its own; without it, the child makes one.
        if (!sandboxWorks()) {
            plan.ownNetwork = choice_.withoutDisplay || !displayOverNetwork();
            plan.userMap = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1";
            plan.groupMap = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1";
        }
    }
    int spawnError = 0;
    child_ = startChild(plan, spawnError);
    if (child_ < 0) {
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

void ProgramRunner::stop() {
    if (child_ <= 0) {
        return;
    }
    // The child leads its own process group, which holds whatever it started.
    kill(-child_, SIGTERM);
    if (!waitForEnd(kStopGraceSeconds)) {
        kill(-child_, SIGKILL);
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

void ProgramRunner::readDosBoxStatus() {
    const fs::path file = temporaryFolder_ / "status" / kStatusFile;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        result_.failure = "dovrin: " + dosName_ + " did not come to its end in DOSBox";
        return;
    }
    const std::string text = fileTail(file, kLongestStatus + 1);
    if (text == std::string(kMissingMark) + "\r\n") {
        result_.failure = "dovrin: DOSBox did not find " + dosName_;
        return;
    }
    result_.exitStatus = text.size() <= kLongestStatus ? parseDosStatus(text) : std::nullopt;
    if (!result_.exitStatus) {
        result_.failure = "dovrin: the status of " + dosName_ +
                          " is unknown: the program changed the file DOSBox writes it to";
    } else if (*result_.exitStatus != 0) {
        result_.failure =
            "dovrin: " + dosName_ + " ended with status " + std::to_string(*result_.exitStatus);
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
