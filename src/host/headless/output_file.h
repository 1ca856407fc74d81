// Where a headless run writes its dumps and its trace. Every output is opened and written
// without blocking, so a reader that takes nothing (a FIFO no one reads, a pipe that is full, a
// terminal on hold) holds the run only until it is stopped: the writer waits for room in short
// slices and asks between them whether a stop came. Once it has, a write that makes no
// progress for kStalledOutputSeconds is given up.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace dovrin {

constexpr double kStalledOutputSeconds = 1.0;

// Whether the run has been told to stop (a signal came); asked while a write waits.
using StopAsked = std::function<bool()>;

// A folder as a device and inode, to tell whether a dump lands inside it.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The drive's own files, which a timeline's dump never writes over: its desk, gfx and tmp
// folders with all beneath them, and its dovrin.ini. Other places in the drive folder (its
// top, a folder of the user's) take dumps, so a run in the drive folder can still record.
struct DriveFiles {
    FolderIdentity root;
    std::vector<FolderIdentity> shellFolders;  // desk, gfx and tmp, as far as they exist

    // The drive's as they are now; nothing when the drive folder cannot be read.
    static std::optional<DriveFiles> find(const std::string& driveFolder);
    // Whether a dump named `relative` beneath the drive folder would land on one of them.
    static bool namesOne(const std::filesystem::path& relative);
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The user's own output, the path taken as given (a file, /dev/stdout, a FIFO, ...):
    // created or emptied. False, with the reason in error(), when it cannot be opened.
    bool open(const std::string& path, StopAsked stopAsked);
    // A timeline's dump: `relative` beneath the folder `folderFd`, through no link, and
    // neither onto the drive's own files nor onto anything but a regular file or a FIFO.
    // False, with the reason in error().
    bool openBeneath(int folderFd, const std::string& relative,
                     const std::optional<DriveFiles>& drive, StopAsked stopAsked);

    // Writes all of it; false once anything failed (later writes are ignored then).
    bool write(const void* data, std::size_t size);
    // Closes the file; false when anything failed.
    bool close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    // Waits until the file takes bytes (POLLOUT) or gives up; false when given up.
    bool waitForRoom();
    bool fail(const std::string& why);

    int fd_ = -1;
    bool failed_ = false;
    std::string error_;
    StopAsked stopAsked_;
};

// A stream buffer that writes through an OutputFile, for text written with <<.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(OutputFile& file);
    ~OutputBuffer() override;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool flushBuffer();

    OutputFile& file_;
    std::vector<char> buffer_;
};

}  // namespace dovrin
