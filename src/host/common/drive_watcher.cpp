// Polling the files of a drive for changes.
#include "host/common/drive_watcher.h"

namespace dovrin {

// The look made here is the baseline, so files already present are not reported. It reads root_,
// which must therefore stay declared before files_.
DriveWatcher::DriveWatcher(std::filesystem::path driveRoot)
    : root_(std::move(driveRoot)), files_(look()) {}

DriveWatcher::Snapshot DriveWatcher::look() const {
    Snapshot files;
    const auto add = [&](const std::filesystem::path& path) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(path, error);
        // A file whose time cannot be read is left out, and so counts as removed if the last look
        // had it.
        if (error) {
            return;
        }
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        files.emplace(path, Stamp{time, error ? 0 : size});
    };
    add(root_ / "dovrin.ini");
    for (const char* folder : {"desk", "gfx"}) {
        std::error_code error;
        std::filesystem::directory_iterator entries(root_ / folder, error);
        // A missing folder sets the error and skips the loop. The increment sets the error afresh
        // before each test, so a failed type check on one entry does not end the walk.
        for (; !error && entries != std::filesystem::directory_iterator();
             entries.increment(error)) {
            // The limit covers both folders together, and desk is walked first.
            if (files.size() >= kMostFiles) {
                return files;
            }
            if (entries->is_regular_file(error)) {
                add(entries->path());
            }
        }
    }
    return files;
}

std::optional<std::filesystem::path> DriveWatcher::poll(double nowSeconds) {
    if (nowSeconds < nextLookSeconds_) {
        return std::nullopt;
    }
    // With looks at 0.1 and 0.2, a file saved at 0.05 is noted by the first and returned by the
    // second.
    nextLookSeconds_ = nowSeconds + kLookIntervalSeconds;
    Snapshot now = look();
    if (now != files_) {
        // The file written last among those that are new or changed; a removed one when
        // nothing else changed.
        std::optional<std::filesystem::path> latest;
        std::filesystem::file_time_type latestTime{};
        for (const auto& [path, stamp] : now) {
            const auto before = files_.find(path);
            // On equal times the later path in the map's order wins.
            if ((before == files_.end() || before->second != stamp) &&
                (!latest || stamp.first >= latestTime)) {
                latest = path;
                latestTime = stamp.first;
            }
        }
        if (!latest) {
            for (const auto& [path, stamp] : files_) {
                if (now.count(path) == 0) {
                    latest = path;
                    break;
                }
            }
        }
        // A further change replaces the pending one and puts the report off by another look.
        changed_ = latest;
        files_ = std::move(now);
        return std::nullopt;
    }
    if (changed_) {
        std::optional<std::filesystem::path> settled = std::move(changed_);
        // Moving from an optional leaves it engaged, so without the reset the same change would be
        // reported at every look.
        changed_.reset();
        return settled;
    }
    return std::nullopt;
}

}  // namespace dovrin
