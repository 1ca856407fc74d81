// The files of drive C: that scripts and the shell open by handle, text and binary, and whole
// files read and written at once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_drive.h"
#include "machine/host.h"

namespace dovrin {

class DosFiles {
public:
    static constexpr int kMaxOpenFiles = 8;  // handles 1..8; 0 means "no file"
    static constexpr std::size_t kMaxLineLength = 32767;

    // Files are found through the drive; a message (about a hard link) goes to the host.
    DosFiles(Host& host, DosDrive& drive);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Text files. A line ends at CR LF or a lone LF, which is not returned; a line longer than
    // kMaxLineLength is cut there and the rest of it skipped; a Ctrl-Z ends the text.
    // readLine and readItem give "" for a handle that is not open or is a binary file, and
    // atEndOfFile gives true for one that is not open.
    int openInputFile(std::string_view path);  // handle, or 0 when it cannot be opened
    std::string readLine(int handle);
    bool atEndOfFile(int handle);  // true when no more data follows
    // Ends a text file's reading after `bytes` bytes of it (its lines as far as they go): it
    // then reads as if the file ended there. textWasCut tells whether more would have followed.
    void limitText(int handle, uint64_t bytes);
    bool textWasCut(int handle);
    // Leading blanks skipped; the item ends at a comma or at the line end, either consumed; an
    // empty line is one empty item.
    std::string readItem(int handle);

    // Binary files; a missing file is created empty. Positions are 1-based byte numbers.
    int openBinaryFile(std::string_view path);
    // Reading past the end returns fewer bytes than asked for, and the rest of the buffer
    // holds zeros; the position advances by the bytes actually read.
    std::size_t readBytes(int handle, std::size_t count, uint8_t* buffer);
    // Writing past the end grows the file; a gap left by a seek reads as zeros.
    std::size_t writeBytes(int handle, std::size_t count, const uint8_t* buffer);
    void seekFile(int handle, int64_t position);  // the next byte is byte `position` (>= 1)
    int64_t filePosition(int handle);             // the number of the last byte read or written
    int64_t fileLength(int handle);

    void closeFile(int handle);
    void closeAllFiles();

    // Whole-file helpers for the memory-image files. A file larger than kMaxWholeFileBytes
    // (far more than any screen image) is not read, so a stray huge file cannot exhaust memory.
    static constexpr uint64_t kMaxWholeFileBytes = 64ULL << 20;
    std::optional<std::vector<uint8_t>> readWholeFile(std::string_view path);
    bool writeWholeFile(std::string_view path, const std::vector<uint8_t>& bytes);
    // The size of the file a path names; empty when it names no file that can be opened.
    std::optional<uint64_t> fileSize(std::string_view path) const;

    // Writes bytes to a host file of the drive, replacing or appending to it.
    enum class WriteMode { Replace, Append };
    // `kind` is ListedFile when a fresh listing showed the file a moment ago.
    bool writeHostFile(const std::filesystem::path& hostPath, std::string_view bytes,
                       WriteMode mode,
                       DosDrive::RequireKind kind = DosDrive::RequireKind::RegularFile);

private:
    struct OpenFile;

    OpenFile* openFile(int handle);
    int freeHandle() const;
    // Hard links: a file that has other names is never written in place. Before it is
    // written, detachHardLink puts a file of its own in its place (written under a fresh name
    // in the same folder, with the old content when it is appended to, then renamed over it),
    // so the other names keep their content; the first time, a message says so.
    bool hasOtherLinks(const std::filesystem::path& hostPath) const;
    bool detachHardLink(const std::filesystem::path& hostPath, WriteMode mode);

    Host& host_;
    DosDrive& drive_;
    bool hardLinkMessageShown_ = false;
    std::array<std::unique_ptr<OpenFile>, kMaxOpenFiles + 1> files_;  // index 0 unused
};

}  // namespace dovrin
