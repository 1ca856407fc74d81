// Watching the files of a drive for changes: the kernel's notes, or polling.
#include "host/common/drive_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace dovrin {

namespace {

constexpr const char* kConfigName = "dovrin.ini";
constexpr const char* kTmpName = "tmp";
constexpr std::array<const char*, 2> kFolders = {"desk", "gfx"};
// The notes read at one look, at most: a storm of writes is read over several looks, each of
// which then finds the files still changing.
constexpr int kMostReadsALook = 16;
constexpr uint32_t kNotedChanges =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

bool isWatchedFolder(std::string_view name) {
    for (const char* folder : kFolders) {
        if (name == folder) {
            return true;
        }
    }
    return false;
}

// What stands at tmp, as a number: its kind (a folder, a link, nothing), never its time,
// which the shell's own files change.
std::uintmax_t kindOf(const std::filesystem::path& path) {
    std::error_code error;
    return static_cast<std::uintmax_t>(std::filesystem::symlink_status(path, error).type());
}

}  // namespace

DriveWatcher::DriveWatcher(std::filesystem::path driveRoot, Method method)
    : root_(std::move(driveRoot)) {
    if (method == Method::Notified) {
        notes_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (notes_ >= 0) {
        watchFolder(root_);
        for (const char* folder : kFolders) {
            watchFolder(root_ / folder);
        }
        if (folders_.empty()) {
            ::close(notes_);
            notes_ = -1;
        }
    }
    // The files as they are: polling compares each look with it, the notes their files.
    files_ = look();
}

DriveWatcher::~DriveWatcher() {
    if (notes_ >= 0) {
        ::close(notes_);
    }
}

void DriveWatcher::watchFolder(const std::filesystem::path& folder) {
    const int watch = inotify_add_watch(notes_, folder.c_str(), kNotedChanges | IN_ONLYDIR);
    if (watch >= 0) {
        folders_[watch] = folder;
    }
}

std::optional<DriveWatcher::Stamp> DriveWatcher::stampOf(const std::filesystem::path& path) const {
    // What stands at tmp, and at the watched folders, counts by its kind (a folder, a link,
    // nothing), never by its time, which the files in it change.
    if (path == root_ / kTmpName ||
        (path.parent_path() == root_ && isWatchedFolder(path.filename().native()))) {
        return Stamp{{}, kindOf(path)};
    }
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return Stamp{time, error ? 0 : size};
}

DriveWatcher::Snapshot DriveWatcher::look() const {
    Snapshot files;
    if (std::optional<Stamp> stamp = stampOf(root_ / kConfigName)) {
        files.emplace(root_ / kConfigName, *stamp);
    }
    files.emplace(root_ / kTmpName, *stampOf(root_ / kTmpName));
    for (const char* folder : kFolders) {
        std::error_code error;
        std::filesystem::directory_iterator entries(root_ / folder, error);
        for (; !error && entries != std::filesystem::directory_iterator();
             entries.increment(error)) {
            if (files.size() >= kMostFiles) {
                return files;
            }
            if (entries->is_regular_file(error)) {
                if (std::optional<Stamp> stamp = stampOf(entries->path())) {
                    files.emplace(entries->path(), *stamp);
                }
            }
        }
    }
    return files;
}

std::optional<std::filesystem::path> DriveWatcher::poll(double nowSeconds) {
    if (nowSeconds < nextLookSeconds_) {
        return std::nullopt;
    }
    nextLookSeconds_ = nowSeconds + kLookIntervalSeconds;
    return notes_ >= 0 ? pollNotes() : pollFiles();
}

std::optional<std::filesystem::path> DriveWatcher::pollFiles() {
    Snapshot now = look();
    if (now != files_) {
        // The file written last among those that are new or changed; a removed one when
        // nothing else changed.
        std::optional<std::filesystem::path> latest;
        std::filesystem::file_time_type latestTime{};
        for (const auto& [path, stamp] : now) {
            const auto before = files_.find(path);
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
        changed_ = latest;
        files_ = std::move(now);
        return std::nullopt;
    }
    if (changed_) {
        std::optional<std::filesystem::path> settled = std::move(changed_);
        changed_.reset();
        return settled;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> DriveWatcher::pollNotes() {
    if (readNotes() || noted_.empty()) {
        return std::nullopt;
    }
    // Settled: the noted files that differ from what they were (a file made and removed
    // again between two looks, as the shell's own open of a missing picture does, is no
    // change); the one written last, else a removed one.
    std::optional<std::filesystem::path> latest;
    std::optional<std::filesystem::path> removed;
    std::filesystem::file_time_type latestTime{};
    for (const std::filesystem::path& path : noted_) {
        const std::optional<Stamp> now = stampOf(path);
        const auto before = files_.find(path);
        if (before == files_.end() ? !now : now == before->second) {
            continue;
        }
        if (!now) {
            removed = removed.value_or(path);
            files_.erase(before);
            continue;
        }
        if (!latest || now->first >= latestTime) {
            latest = path;
            latestTime = now->first;
        }
        if (before != files_.end()) {
            before->second = *now;
        } else if (files_.size() < 2 * kMostFiles) {
            files_.emplace(path, *now);
        }
    }
    noted_.clear();
    return latest ? latest : removed;
}

void DriveWatcher::note(std::filesystem::path path) {
    notedSinceLook_ = true;
    if (noted_.size() < kMostFiles) {
        noted_.insert(std::move(path));
    }
}

bool DriveWatcher::readNotes() {
    notedSinceLook_ = false;
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    for (int reads = 0; reads < kMostReadsALook; ++reads) {
        const ssize_t got = ::read(notes_, buffer.data(), buffer.size());
        if (got <= 0) {
            return notedSinceLook_;  // nothing more for now (EAGAIN), or a fault
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* nameStart = buffer.data() + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                note(root_ / kFolders[0]);  // notes were lost: some change, none named
                continue;
            }
            const auto folder = folders_.find(event.wd);
            if (folder == folders_.end()) {
                continue;
            }
            if ((event.mask & IN_IGNORED) != 0) {
                folders_.erase(folder);  // the folder went; its new one is watched when made
                continue;
            }
            const std::string name(nameStart, ::strnlen(nameStart, event.len));
            const bool isFolder = (event.mask & IN_ISDIR) != 0;
            if (folder->second == root_) {
                // What tmp is counts, not its time: the look after compares its kind.
                if (name == kTmpName || (name == kConfigName && !isFolder)) {
                    note(root_ / name);
                } else if (isWatchedFolder(name) && isFolder &&
                           (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) !=
                               0) {
                    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                        watchFolder(root_ / name);
                    }
                    note(root_ / name);
                }
            } else if (!isFolder && !name.empty()) {
                note(folder->second / name);
            }
        }
    }
    return notedSinceLook_;
}

}  // namespace dovrin
