// Opening and writing the outputs of a headless run without blocking a stop.
#include "host/headless/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <utility>

namespace dovrin {

namespace {

// How long one wait for a reader or for room lasts before the stop is asked again.
constexpr int kWaitSliceMilliseconds = 50;
constexpr std::size_t kOutputBufferBytes = 64 * 1024;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether a stop came and nothing moved for the stalled time since `lastProgress`.
bool givenUp(const StopAsked& stopAsked, Clock::time_point lastProgress) {
    // With an empty stopAsked this never gives up, so the wait lasts as long as the reader makes
    // it. The second is counted from lastProgress, not from the stop: a stop after 0.2 s of
    // silence takes effect at about 1.0 s, one after 10 s of silence at the next check.
    return stopAsked && stopAsked() && secondsSince(lastProgress) >= kStalledOutputSeconds;
}

// Opens with O_NONBLOCK; a FIFO that no one reads yet (ENXIO) is waited for in slices.
int openWaiting(int folderFd, const char* name, int flags, const StopAsked& stopAsked,
                std::string& error) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        // O_NONBLOCK stays on the descriptor after the open, which is why write() has to handle
        // EAGAIN. O_TRUNC empties an existing file right here, so checks on what the name stands
        // for must come before this call.
        const int fd = ::openat(
            folderFd, name,
            flags | O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno == EINTR) {
            continue;
        }
        // ENXIO is a FIFO that no one reads yet only when the name is a FIFO (a socket
        // named through /dev/stdout gives it too).
        const int why = errno;
        struct stat status {};
        // The name must be looked up the way openat took it: with O_NOFOLLOW the link itself is
        // examined, otherwise its target.
        const int follow = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
        if (why != ENXIO || ::fstatat(folderFd, name, &status, follow) != 0 ||
            !S_ISFIFO(status.st_mode)) {
            error = why == ENXIO ? "it cannot be opened for writing" : std::strerror(why);
            return -1;
        }
        if (givenUp(stopAsked, start)) {
            error = "no one reads it, and the run was stopped";
            return -1;
        }
        ::poll(nullptr, 0, kWaitSliceMilliseconds);
    }
}

// Inode numbers are unique only within one device, so both must match. Comparing them instead of
// paths recognises a folder under any spelling or through a link.
bool sameFolder(const struct stat& status, const FolderIdentity& folder) {
    return status.st_dev == folder.device && status.st_ino == folder.inode;
}

bool isShellFolder(int folderFd, const std::optional<DriveFiles>& drive) {
    struct stat status {};
    return drive && ::fstat(folderFd, &status) == 0 &&
           std::any_of(
               drive->shellFolders.begin(), drive->shellFolders.end(),
               [&status](const FolderIdentity& folder) { return sameFolder(status, folder); });
}

bool isDriveTop(int folderFd, const std::optional<DriveFiles>& drive) {
    struct stat status {};
    return drive && ::fstat(folderFd, &status) == 0 && sameFolder(status, drive->root);
}

// The drive's file names are taken in any letter case, as DOS takes them.
bool sameNameAnyCase(const std::string& name, const char* shellName) {
    // Only the first name is lowered, so shellName must already be in lower case. The sizes are
    // compared first because std::equal reads as many characters of shellName as name has.
    return name.size() == std::strlen(shellName) &&
           std::equal(name.begin(), name.end(), shellName, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

constexpr std::array<const char*, 3> kShellFolders = {"desk", "gfx", "tmp"};
constexpr const char* kConfigName = "dovrin.ini";
constexpr const char* kShellFilesRefusal =
    "it would write over the drive's own files (desk, gfx, tmp or dovrin.ini)";

// Opens, folder by folder from folderFd and each without following a link, the folder that
// holds the last name of `relative`, and sets `name` to that last name; -1, with the refusal,
// when a folder on the way is missing, a link, above the first folder or one of the shell's.
int openHoldingFolder(int folderFd, const std::string& relative,
                      const std::optional<DriveFiles>& drive, std::string& name,
                      std::string& refusal) {
    // A duplicate is walked instead of folderFd itself, so the loop can close each folder it
    // leaves while the caller's descriptor stays open. On success the returned descriptor belongs
    // to the caller, who must close it.
    int folder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (folder < 0) {
        refusal = std::strerror(errno);
        return -1;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        // For "shots/./a.png" the passes give "shots", which is opened, ".", which is skipped, and
        // "a.png", which ends the loop unopened. A path without a slash returns the duplicate of
        // folderFd. The last name may come out empty, "." or "..", and openBeneath() refuses
        // those.
        name =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        // O_NOFOLLOW concerns only the last component of a path, so each folder is opened by
        // itself, relative to the one before it.
        const int next = name == ".." ? -1
                                      : ::openat(folder, name.c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int why = errno;
        ::close(folder);
        if (next < 0) {
            refusal = name == ".." ? "\"..\" leads out of the dump folder"
                      : why == ELOOP || why == ENOTDIR
                          ? "\"" + name + "\" is a link or not a folder"
                          : "\"" + name + "\": " + std::strerror(why);
            return -1;
        }
        folder = next;
        if (isShellFolder(folder, drive)) {
            ::close(folder);
            refusal = kShellFilesRefusal;
            return -1;
        }
    }
    return folder;
}

}  // namespace

std::optional<DriveFiles> DriveFiles::find(const std::string& driveFolder) {
    struct stat status {};
    if (::stat(driveFolder.c_str(), &status) != 0) {
        return std::nullopt;
    }
    DriveFiles files;
    files.root = FolderIdentity{status.st_dev, status.st_ino};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(driveFolder, error)) {
        const std::string name = entry.path().filename().string();
        const bool shellFolder =
            std::any_of(kShellFolders.begin(), kShellFolders.end(),
                        [&name](const char* folder) { return sameNameAnyCase(name, folder); });
        // stat follows links, so a link called desk contributes the folder it leads to. A plain
        // file named tmp is left out.
        if (shellFolder && ::stat(entry.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            files.shellFolders.push_back(FolderIdentity{status.st_dev, status.st_ino});
        }
    }
    return files;
}

bool DriveFiles::namesOne(const std::filesystem::path& relative) {
    // Leading "." and empty parts are skipped, so "./DESK/a.png" is judged by "DESK" and matches.
    // Only the text is examined, not the disk, and only the first remaining part counts:
    // "shots/desk/a.png" does not match.
    auto part = relative.begin();
    while (part != relative.end() && (part->empty() || *part == ".")) {
        ++part;
    }
    if (part == relative.end()) {
        return false;
    }
    const std::string first = part->string();
    const bool last = std::next(part) == relative.end();
    return std::any_of(kShellFolders.begin(), kShellFolders.end(),
                       [&first](const char* folder) { return sameNameAnyCase(first, folder); }) ||
           (last && sameNameAnyCase(first, kConfigName));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The source gives up its descriptor by becoming -1. With both objects holding it, the second
// destructor would close a number that may by then belong to another file.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      failed_(other.failed_),
      error_(std::move(other.error_)),
      stopAsked_(std::move(other.stopAsked_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        failed_ = other.failed_;
        error_ = std::move(other.error_);
        stopAsked_ = std::move(other.stopAsked_);
    }
    return *this;
}

bool OutputFile::fail(const std::string& why) {
    // The first reason is kept, since later failures often follow from it.
    if (!failed_) {
        error_ = why;
    }
    failed_ = true;
    return false;
}

bool OutputFile::open(const std::string& path, StopAsked stopAsked) {
    stopAsked_ = std::move(stopAsked);
    std::string error;
    fd_ = openWaiting(AT_FDCWD, path.c_str(), 0, stopAsked_, error);
    return fd_ >= 0 || fail(error);
}

bool OutputFile::openBeneath(int folderFd, const std::string& relative,
                             const std::optional<DriveFiles>& drive, StopAsked stopAsked) {
    stopAsked_ = std::move(stopAsked);
    struct stat status {};
    // openHoldingFolder() checks only the folders it enters, so the starting folder needs its own
    // test.
    if (isShellFolder(folderFd, drive)) {
        return fail(kShellFilesRefusal);
    }
    std::string name;
    std::string refusal;
    const int folder = openHoldingFolder(folderFd, relative, drive, name, refusal);
    if (folder < 0) {
        return fail(refusal);
    }
    if (name.empty() || name == "." || name == "..") {
        ::close(folder);
        return fail("it names a folder, not a file");
    }
    // The walk is over, so folder is where the file would land: "./DOVRIN.INI" from the drive's
    // top is refused, a dovrin.ini in another folder is not.
    if (sameNameAnyCase(name, kConfigName) && isDriveTop(folder, drive)) {
        ::close(folder);
        return fail(kShellFilesRefusal);
    }
    // Looked at before the open, because opening would already empty a file or act on a device. A
    // name that does not exist yet makes fstatat fail and passes, to be created below.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        ::close(folder);
        return fail(S_ISLNK(status.st_mode) ? "it is a link" : "it is not a regular file");
    }
    std::string error;
    fd_ = openWaiting(folder, name.c_str(), O_NOFOLLOW, stopAsked_, error);
    ::close(folder);
    if (fd_ < 0) {
        return fail(error == std::strerror(ELOOP) ? "it is a link" : error);
    }
    // The descriptor is examined once more because the name may have changed hands between fstatat
    // and openat.
    if (::fstat(fd_, &status) != 0 || (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))) {
        return fail("it is not a regular file");
    }
    return true;
}

bool OutputFile::waitForRoom() {
    pollfd room{fd_, POLLOUT, 0};
    const int ready = ::poll(&room, 1, kWaitSliceMilliseconds);
    // A timeout or an interrupted poll also returns true, which means only that write() should try
    // again and ask for the stop once more. An error without POLLOUT would come back at once on
    // every poll, so it ends the write.
    if (ready > 0 && (room.revents & (POLLERR | POLLNVAL)) != 0 && (room.revents & POLLOUT) == 0) {
        return fail("the reader went away");
    }
    return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    Clock::time_point lastProgress = Clock::now();
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            // A partial write counts as progress and restarts the second, so a slow reader is
            // still served after a stop.
            lastProgress = Clock::now();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (givenUp(stopAsked_, lastProgress)) {
                return fail("the reader took nothing for a second after the run was stopped");
            }
            if (!waitForRoom()) {
                return false;
            }
            continue;
        }
        return fail(written < 0 ? std::strerror(errno) : "nothing was written");
    }
    return true;
}

bool OutputFile::close() {
    if (fd_ < 0) {
        return fail(error_.empty() ? "not open" : error_);
    }
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) {
        fail(std::strerror(errno));
    }
    // Failures of earlier writes are reported here too, so a caller may test this result alone.
    return !failed_;
}

OutputBuffer::OutputBuffer(OutputFile& file) : file_(file), buffer_(kOutputBufferBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::~OutputBuffer() {
    // The result is lost here, and file_ must still exist and be open: bytes flushed after
    // OutputFile::close() are refused. Flush the stream first to learn of a failure.
    flushBuffer();
}

bool OutputBuffer::flushBuffer() {
    const std::ptrdiff_t count = pptr() - pbase();
    // The pointers are reset before the write, so a failed write drops the bytes rather than
    // offering them again at the next flush.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return count == 0 || file_.write(buffer_.data(), static_cast<std::size_t>(count));
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!flushBuffer()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputBuffer::sync() {
    return flushBuffer() ? 0 : -1;
}

}  // namespace dovrin
