// DOS as the shell uses it: drive C: mapped onto one host folder, 8.3 names, text and binary
// files by handle, wildcard deletion and a small command interpreter of our own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host.h"

struct stat;

namespace dovrin {

// One entry of a folder as DOS shows it.
struct DosDirectoryEntry {
    std::string name;       // upper case, at most 8 characters (an alias for long host names)
    std::string extension;  // upper case, at most 3 characters, without the dot
    bool isFolder = false;
    bool isLink = false;  // a symbolic link to a file or folder of the drive
    uint64_t sizeBytes = 0;
    std::filesystem::file_time_type modified;
    std::filesystem::path hostPath;

    // "NAME.EXT", or "NAME" for an entry without an extension.
    std::string dosName() const { return extension.empty() ? name : name + "." + extension; }
};

class DosServices {
public:
    static constexpr int kMaxOpenFiles = 8;  // handles 1..8; 0 means "no file"
    static constexpr std::size_t kMaxLineLength = 32767;

    // root: the host folder that is the root of drive C:. Programs run through the host, and
    // the command interpreter's messages go to it.
    DosServices(Host& host, std::filesystem::path root);
    ~DosServices();

    std::string currentDrive() const;  // "C:"
    std::string currentPath() const;   // "C:\"

    // The host path of a DOS path ("C:\\desk\\boot.BAS", "\tmp\back 1", "DIRLIST.TXT"),
    // resolved component by component and case-insensitively, through 8.3 aliases.
    // The last component need not exist. Empty when the path would leave the drive or a
    // folder on the way does not exist.
    std::optional<std::filesystem::path> resolve(std::string_view dosPath) const;

    // A path as a message names it: its host path, or the DOS path when it does not resolve.
    std::string hostPathForMessage(std::string_view dosPath) const;

    // The host folder mounted as C:.
    const std::filesystem::path& root() const { return root_; }
    Host& host() const { return host_; }

    // Every file and folder is opened through a handle of the drive's root folder and never
    // leaves it: a component that is, or becomes at any moment, a symbolic link out of the
    // drive is refused, not followed. Tests hook the moment between finding a file's host path
    // and opening it, to change the file there; the hook gets the host path about to be opened.
    using FileOpenHook = std::function<void(const std::filesystem::path&)>;
    void setFileOpenHook(FileOpenHook hook) { fileOpenHook_ = std::move(hook); }

    // A DOS path as a message shows it when it does not resolve: repeated separators, as the
    // root's "C:\" plus "\tmp" gives them, written as one ("C:\tmp\back 3").
    static std::string tidyDosPath(std::string_view dosPath);

    // Runs a command line: DIR with an optional ">FILE" redirection, or a program of the drive
    // handed to the host (Host::runProgram) with the other words as its arguments and the
    // root of the drive as its working folder; it is never read by a shell. Returns when it
    // ends, whatever its exit status; false, with a message through the host, when it could
    // not run.
    bool runCommand(std::string_view commandLine);

    // Deletes every file that the pattern's wildcards ("*", "?"; DOS names and aliases, any
    // letter case) match in the folder it names; a pattern without wildcards deletes the one
    // file it names. Folders, files in sub-folders and anything outside that folder stay.
    // Returns the number of files deleted; no match deletes nothing and reports nothing. The
    // DOS names of matching files that could not be deleted are added to `leftBehind`.
    int deleteFiles(std::string_view pattern, std::vector<std::string>* leftBehind = nullptr);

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

    // The entries of a folder ("." and ".." not included), sorted by DOS name; empty when the
    // folder does not exist. Entries that are neither files nor folders, and symbolic links
    // that lead out of the drive, are not shown.
    std::vector<DosDirectoryEntry> listFolder(std::string_view dosFolder) const;

    // The name the drive shows for an existing file ("BOOT.BAS", "GOTOUC~1"), whatever
    // spelling the path uses; empty when the path names no file.
    std::string dosNameOf(std::string_view dosPath) const;

    // Whether the DOS path names an existing folder / file.
    bool folderExists(std::string_view path) const;
    bool fileExists(std::string_view path) const;

private:
    struct OpenFile;

    // The host name in `folder` that a DOS name component stands for: the entry with that DOS
    // name, else the host name spelt that way, else one that differs only in letter case.
    std::optional<std::string> findHostName(const std::filesystem::path& folder,
                                            std::string_view component) const;
    // The same entry of the folder's listing, or null; valid until the listing is read again.
    const DosDirectoryEntry* findEntry(const std::filesystem::path& folder,
                                       std::string_view component) const;
    // A resolved host path, and what it names when every name on the way was an entry of a
    // listing (no link among them), so that no host call need ask again.
    enum class ResolvedKind { Unknown, File, Folder };
    struct Resolved {
        std::filesystem::path path;
        ResolvedKind kind = ResolvedKind::Unknown;
    };
    std::optional<Resolved> resolveWithKind(std::string_view dosPath) const;
    // Looking a name up needs no sizes or times, and leaving them out saves two host calls for
    // every entry of every folder on a path.
    enum class EntryDetails { NamesOnly, SizesAndTimes };
    // The entries of a host folder that DOS sees, sorted by DOS name; with NamesOnly their
    // sizes are 0 and their times unset.
    std::vector<DosDirectoryEntry> listHostFolder(const std::filesystem::path& folder,
                                                  EntryDetails details) const;
    // Whether a host path, with every symbolic link on it followed, stays under the root.
    bool staysInside(const std::filesystem::path& hostPath) const;
    // A descriptor for a host path below the root, opened beneath the root's descriptor so
    // that no link out of the drive is followed; -1 when it cannot be opened. Non-blocking,
    // so that a FIFO never holds the shell up; `RequireKind::RegularFile` refuses anything else.
    // `ListedFile` is a regular file as a fresh listing showed it a moment ago: not looked at
    // before it is opened, only after.
    enum class RequireKind { Any, RegularFile, Folder, ListedFile };
    // Either one can give the opened file's status as well, which it looks at anyway.
    int openBeneath(const std::filesystem::path& hostPath, int flags, RequireKind kind,
                    struct stat* opened = nullptr) const;
    // Whether what the host path names is of the kind, or nothing yet (a file to create).
    bool hasKind(const std::filesystem::path& hostPath, RequireKind kind) const;
    // The same without the test hook, for looking at folders rather than opening files.
    int openUnderRoot(const std::filesystem::path& hostPath, int flags, RequireKind kind,
                      struct stat* opened = nullptr) const;
    // Writes bytes to a host file through openBeneath, replacing or appending to it.
    enum class WriteMode { Replace, Append };
    bool writeHostFile(const std::filesystem::path& hostPath, std::string_view bytes,
                       WriteMode mode, RequireKind kind = RequireKind::RegularFile);
    // Hard links: a file that has other names is never written in place. Before it is
    // written, detachHardLink puts a file of its own in its place (written under a fresh name
    // in the same folder, with the old content when it is appended to, then renamed over it),
    // so the other names keep their content; the first time, a message says so.
    bool hasOtherLinks(const std::filesystem::path& hostPath) const;
    bool detachHardLink(const std::filesystem::path& hostPath, WriteMode mode);
    // Forgets the cached listing of the folder that holds `hostPath` after the shell changed it.
    void forgetListingOf(const std::filesystem::path& hostPath) const;
    // The same before a file is written, unless the listing holds it as a file already.
    void forgetListingUnlessListed(const std::filesystem::path& hostPath) const;
    // "C:\" for the root, "C:\DESK\SUB" below it.
    std::string dosPathOf(const std::filesystem::path& hostFolder) const;
    // The DOS name of the entry for an existing host file.
    std::string dosNameOfHostFile(const std::filesystem::path& hostPath) const;
    // The host folder a path names, with "" for the current directory.
    std::optional<std::filesystem::path> resolveFolder(std::string_view dosFolder) const;
    // The host path of an existing file (not a folder) that a path names.
    std::optional<std::filesystem::path> resolveFile(std::string_view dosPath) const;
    // The same of a path resolved already; and how to open it, known to be a file when the
    // listings said so.
    static std::optional<std::filesystem::path> fileOf(const std::optional<Resolved>& resolved);
    static RequireKind requiredKindOf(const Resolved& resolved);
    OpenFile* openFile(int handle);
    int freeHandle() const;
    // DIR: the arguments after the command word, redirection included.
    bool runDirectory(std::string_view arguments);
    // A program: its DOS path, then the arguments, one word each.
    bool runProgram(const std::vector<std::string>& words);

    // A folder's NamesOnly listing and its lookup maps, reused while the folder's identity and
    // change times stay the same, so resolving many names of one big folder lists it once.
    struct CachedListing {
        std::array<int64_t, 6> stamp{};  // device, inode, size, mtime and ctime (ns), links
        std::vector<DosDirectoryEntry> entries;
        std::map<std::string, std::size_t> byDosName;
        std::map<std::string, std::size_t> byHostName;
        std::map<std::string, std::size_t> byUpperHostName;  // the first in DOS-name order
        std::string relativePath;  // the folder below the root, as it was opened
    };
    // The listing of a host folder, read again when its stamp changed or when `freshness` asks;
    // null when the folder cannot be opened.
    enum class Freshness { CachedIsFine, ReadAgain };
    const CachedListing* cachedListing(const std::filesystem::path& folder,
                                       Freshness freshness) const;
    // The cached listing of a folder when one host call shows the folder unchanged since it
    // was read; null otherwise.
    const CachedListing* unchangedListing(const std::filesystem::path& folder) const;
    // The entries of an open host folder, which the call closes.
    std::vector<DosDirectoryEntry> readHostFolder(int folderDescriptor,
                                                  const std::filesystem::path& folder,
                                                  EntryDetails details) const;

    Host& host_;
    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    mutable int rootDescriptor_ = -1;  // O_PATH descriptor of the root; -1 until it opens
    FileOpenHook fileOpenHook_;
    bool hardLinkMessageShown_ = false;
    mutable std::map<std::string, CachedListing> listings_;
    // Per host folder, the aliases its last listing gave (see assignDosNames).
    mutable std::map<std::string, EarlierAliases> aliasesGiven_;
    std::array<std::unique_ptr<OpenFile>, kMaxOpenFiles + 1> files_;  // index 0 unused
};

}  // namespace dovrin
