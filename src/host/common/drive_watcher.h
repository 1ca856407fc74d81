// The files of a drive whose change restarts the shell (the window host's --watch): those of
// the desk and gfx folders, and dovrin.ini. They are looked at by polling a few times a
// second, so nothing but the host's own waits is needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace dovrin {

class DriveWatcher {
public:
    // A change counts once the next look finds the files as they were, so they have stood
    // still for this long: an editor's save may come in pieces (the file written, then
    // renamed, or written twice).
    static constexpr double kLookIntervalSeconds = 0.1;
    // The files looked at, at most: a drive is small, and a folder of many thousand files
    // is looked at in part.
    static constexpr std::size_t kMostFiles = 4096;

    // Takes the files as they are now.
    explicit DriveWatcher(std::filesystem::path driveRoot);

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

    std::filesystem::path root_;
    Snapshot files_;
    double nextLookSeconds_ = 0;
    std::optional<std::filesystem::path> changed_;  // a change not yet settled
};

}  // namespace dovrin
