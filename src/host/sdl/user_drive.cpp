// Finding, and on the first start making, the user's drive.
#include "host/sdl/user_drive.h"

#include <unistd.h>

#include <system_error>

namespace dovrin {

namespace {

// Works out the candidate folders from the environment and the program's own path, then picks the
// one to start on. userDriveFolder and installedSampleDrive only build paths; chooseDrive looks at
// the disk, and writes to it only when the user's drive does not exist yet. A choice that fails
// comes back as nullopt with the reason in error.
bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::optional<std::filesystem::path> userDriveFolder(const char* xdgDataHome, const char* home) {
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (isAbsolute(xdgDataHome)) {
        return std::filesystem::path(xdgDataHome) / "dovrin" / "drive";
    }
    if (isAbsolute(home)) {
        return std::filesystem::path(home) / ".local" / "share" / "dovrin" / "drive";
    }
    return std::nullopt;
}

std::filesystem::path installedSampleDrive(const std::filesystem::path& program) {
    // Two steps up from the program file: /usr/bin/dovrin gives /usr/bin, then /usr, and so
    // /usr/share/dovrin/drive.
    return program.parent_path().parent_path() / "share" / "dovrin" / "drive";
}

std::optional<DriveChoice> chooseDrive(const std::filesystem::path& current,
                                       const std::optional<std::filesystem::path>& userDrive,
                                       const std::filesystem::path& sample, std::string& error) {
    std::error_code failure;
    if (std::filesystem::is_regular_file(current / "dovrin.ini", failure)) {
        return DriveChoice{current, ""};
    }
    if (!userDrive) {
        error = "no dovrin.ini here and no home folder for a drive of your own: give --drive DIR";
        return std::nullopt;
    }
    // Existence is enough: a folder already there is taken as it is, even without a dovrin.ini, so
    // the sample is not copied over it.
    if (std::filesystem::exists(*userDrive, failure)) {
        return DriveChoice{*userDrive, ""};
    }
    if (!std::filesystem::is_regular_file(sample / "dovrin.ini", failure)) {
        error = "no dovrin.ini here, no drive in " + userDrive->string() +
                ", and no sample drive in " + sample.string() + " to copy: give --drive DIR";
        return std::nullopt;
    }
    // The process number, as in drive.new-4711, keeps two first starts at the same time out of
    // each other's copy. The shared parent folder lets the rename be a plain change of name.
    const std::filesystem::path partial =
        userDrive->parent_path() /
        (userDrive->filename().string() + ".new-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(userDrive->parent_path(), failure);
    if (!failure) {
        // Clears what an earlier process of the same number may have left, which would otherwise
        // mix with the copy.
        std::filesystem::remove_all(partial, failure);
        std::filesystem::copy(sample, partial, std::filesystem::copy_options::recursive, failure);
    }
    if (!failure) {
        std::filesystem::rename(partial, *userDrive, failure);
    }
    if (failure) {
        // A second code for the clean-up, so that failure still holds the reason for the message
        // below.
        std::error_code ignored;
        std::filesystem::remove_all(partial, ignored);
        error = "cannot make the drive " + userDrive->string() + " from " + sample.string() + ": " +
                failure.message();
        return std::nullopt;
    }
    return DriveChoice{*userDrive, "made your drive " + userDrive->string() +
                                       ", a copy of the sample drive; dovrin starts on it "
                                       "when the folder it is started in has no dovrin.ini"};
}

}  // namespace dovrin
