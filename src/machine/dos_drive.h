// Drive C: over one host folder: DOS paths resolved through 8.3 names and aliases, folder
// listings, wildcard deletion, and the way every file and folder is opened beneath the root.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_names.h"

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

class DosDrive {
public:
    // root: the host folder that is the root of drive C:.
    explicit DosDrive(std::filesystem::path root);
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    std::string currentDrive() const;  // "C:"
    std::string currentPath() const;   // "C:\"

    // The host path of a DOS path ("C:\\desk\\boot.BAS", "\tmp\back 1", "DIRLIST.TXT"),
    // resolved component by component and case-insensitively, through 8.3 aliases.
    // The last component need not exist. Empty when the path would leave the drive or a
    // folder on the way does not exist.
    std::optional<std::filesystem::path> resolve(std::string_view dosPath) const;
    // The host folder a path names, with "" for the current directory.
    std::optional<std::filesystem::path> resolveFolder(std::string_view dosFolder) const;
    // The host path of an existing file (not a folder) that a path names.
    std::optional<std::filesystem::path> resolveFile(std::string_view dosPath) const;
    // A resolved host path, and what it names when every name on the way was an entry of a
    // listing (no link among them), so that no host call need ask again.
    enum class ResolvedKind { Unknown, File, Folder };
    struct Resolved {
        std::filesystem::path path;
        ResolvedKind kind = ResolvedKind::Unknown;
    };
    std::optional<Resolved> resolveWithKind(std::string_view dosPath) const;

    // A path as a message names it: its host path, or the DOS path when it does not resolve.
    std::string hostPathForMessage(std::string_view dosPath) const;

    // A DOS path as a message shows it when it does not resolve: repeated separators, as the
    // root's "C:\" plus "\tmp" gives them, written as one ("C:\tmp\back 3").
    static std::string tidyDosPath(std::string_view dosPath);

    // The host folder mounted as C:.
    const std::filesystem::path& root() const { return root_; }

    // Every file and folder is opened through a handle of the drive's root folder and never
    // leaves it: a component that is, or becomes at any moment, a symbolic link out of the
    // drive is refused, not followed. Tests hook the moment between finding a file's host path
    // and opening it, to change the file there; the hook gets the host path about to be opened.
    using FileOpenHook = std::function<void(const std::filesystem::path&)>;
    void setFileOpenHook(FileOpenHook hook) { fileOpenHook_ = std::move(hook); }

    // Looking a name up needs no sizes or times, and leaving them out saves two host calls for
    // every entry of every folder on a path.
    enum class EntryDetails { NamesOnly, SizesAndTimes };
    // The entries of a folder ("." and ".." not included), sorted by DOS name; empty when the
    // folder does not exist. Entries that are neither files nor folders, and symbolic links
    // that lead out of the drive, are not shown.
    std::vector<DosDirectoryEntry> listFolder(std::string_view dosFolder) const;
    // The same for a host folder of the drive; with NamesOnly the sizes are 0 and the times
    // unset.
    std::vector<DosDirectoryEntry> listHostFolder(const std::filesystem::path& folder,
                                                  EntryDetails details) const;

    // The name the drive shows for an existing file ("BOOT.BAS", "GOTOUC~1"), whatever
    // spelling the path uses; empty when the path names no file.
    std::string dosNameOf(std::string_view dosPath) const;
    // The DOS name of the entry for an existing host file.
    std::string dosNameOfHostFile(const std::filesystem::path& hostPath) const;
    // "C:\" for the root, "C:\DESK\SUB" below it.
    std::string dosPathOf(const std::filesystem::path& hostFolder) const;

    // Whether the DOS path names an existing folder / file.
    bool folderExists(std::string_view path) const;
    bool fileExists(std::string_view path) const;

    // Deletes every file that the pattern's wildcards ("*", "?"; DOS names and aliases, any
    // letter case) match in the folder it names; a pattern without wildcards deletes the one
    // file it names. Folders, files in sub-folders and anything outside that folder stay.
    // Returns the number of files deleted; no match deletes nothing and reports nothing. The
    // DOS names of matching files that could not be deleted are added to `leftBehind`.
    int deleteFiles(std::string_view pattern, std::vector<std::string>* leftBehind = nullptr);

    // A descriptor for a host path below the root, opened beneath the root's descriptor so
    // that no link out of the drive is followed; -1 when it cannot be opened. Non-blocking,
    // so that a FIFO never holds the shell up; `RequireKind::RegularFile` refuses anything else.
    // `ListedFile` is a regular file as a fresh listing showed it a moment ago: not looked at
    // before it is opened, only after.
    enum class RequireKind { Any, RegularFile, Folder, ListedFile };
    // Either one can give the opened file's status as well, which it looks at anyway.
    int openBeneath(const std::filesystem::path& hostPath, int flags, RequireKind kind,
                    struct stat* opened = nullptr) const;
    // The same without the test hook, for looking at folders rather than opening files.
    int openUnderRoot(const std::filesystem::path& hostPath, int flags, RequireKind kind,
                      struct stat* opened = nullptr) const;
    // The host path of an existing file that a path resolved already names; and how to open
    // it, known to be a file when the listings said so.
    static std::optional<std::filesystem::path> fileOf(const std::optional<Resolved>& resolved);
    static RequireKind requiredKindOf(const Resolved& resolved);

    // Forgets the cached listing of the folder that holds `hostPath` after the shell changed it.
    void forgetListingOf(const std::filesystem::path& hostPath) const;
    // The same before a file is written, unless the listing holds it as a file already.
    void forgetListingUnlessListed(const std::filesystem::path& hostPath) const;

private:
    // The host name in `folder` that a DOS name component stands for: the entry with that DOS
    // name, else the host name spelt that way, else one that differs only in letter case.
    std::optional<std::string> findHostName(const std::filesystem::path& folder,
                                            std::string_view component) const;
    // The same entry of the folder's listing, or null; valid until the listing is read again.
    const DosDirectoryEntry* findEntry(const std::filesystem::path& folder,
                                       std::string_view component) const;
    // Whether a host path, with every symbolic link on it followed, stays under the root.
    bool staysInside(const std::filesystem::path& hostPath) const;
    // Whether what the host path names is of the kind, or nothing yet (a file to create).
    bool hasKind(const std::filesystem::path& hostPath, RequireKind kind) const;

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

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    mutable int rootDescriptor_ = -1;  // O_PATH descriptor of the root; -1 until it opens
    FileOpenHook fileOpenHook_;
    mutable std::map<std::string, CachedListing> listings_;
    // Per host folder, the aliases its last listing gave (see assignDosNames).
    mutable std::map<std::string, EarlierAliases> aliasesGiven_;
};

}  // namespace dovrin
