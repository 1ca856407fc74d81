// The files of a drive whose change restarts the shell (the window host's --watch): those of
// the desk and gfx folders, dovrin.ini, and what tmp is (a folder, a link, missing). The
// kernel tells of their changes (inotify), read without blocking a few times a second, so an
// idle shell spends nothing on a folder of many files; where it cannot, they are polled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace dovrin {

class DriveWatcher {
public:
    // A change counts once the next look finds the files as they were, so they have stood
    // still for this long: an editor's save may come in pieces (the file written, then
    // renamed, or written twice).
    static constexpr double kLookIntervalSeconds = 0.1;
    // The files looked at, at most, when polling (a folder of many thousand files is looked
    // at in part), and the changed files kept between two looks.
    static constexpr std::size_t kMostFiles = 4096;

    // How changes are found: told by the kernel where it can, else by polling.
    enum class Method { Notified, Polled };

    // Takes the files as they are now.
    explicit DriveWatcher(std::filesystem::path driveRoot, Method method = Method::Notified);
    ~DriveWatcher();
    DriveWatcher(const DriveWatcher&) = delete;
    DriveWatcher& operator=(const DriveWatcher&) = delete;

    // How changes are found: Polled when the kernel's notes could not be had.
    Method method() const { return notes_ >= 0 ? Method::Notified : Method::Polled; }

    // Looks at the files when kLookIntervalSeconds have passed since the last look, and
    // returns the changed file (added, written or removed) once the changes have settled;
    // the file changed last when several did.
    std::optional<std::filesystem::path> poll(double nowSeconds);
    // When poll wants to be called next.
    double nextLookSeconds() const { return nextLookSeconds_; }

private:
    using Stamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;
    using Snapshot = std::map<std::filesystem::path, Stamp>;
    Snapshot look() const;
    std::optional<std::filesystem::path> pollFiles();
    std::optional<std::filesystem::path> pollNotes();
    // Reads the kernel's pending notes (a bounded number); true when one was of a watched file.
    bool readNotes();
    void watchFolder(const std::filesystem::path& folder);
    void note(std::filesystem::path path);
    // A file's time and size; what stands at tmp or a watched folder by its kind alone;
    // nullopt for nothing there.
    std::optional<Stamp> stampOf(const std::filesystem::path& path) const;

    std::filesystem::path root_;
    Snapshot files_;  // as last seen; with the notes, the noted files are compared with it
    double nextLookSeconds_ = 0;
    std::optional<std::filesystem::path> changed_;  // a change not yet settled (polling)
    int notes_ = -1;                                // the inotify descriptor
    std::map<int, std::filesystem::path> folders_;  // watch -> the folder it watches
    std::set<std::filesystem::path> noted_;         // changed since the last settled change
    bool notedSinceLook_ = false;
};

}  // namespace dovrin
