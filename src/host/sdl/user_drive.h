// Which drive the dovrin program starts on when it is given none. In a folder with a
// dovrin.ini that is the folder itself, the drive a shell started there expects; anywhere else
// it is the user's own drive, $XDG_DATA_HOME/dovrin/drive (by default
// ~/.local/share/dovrin/drive), made on the first start as a copy of the sample drive
// installed beside the program (../share/dovrin/drive from the program's folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dovrin {

// The user's drive folder: XDG_DATA_HOME when it is an absolute path, else HOME's
// .local/share; nullopt when neither helps. ("/x", any) gives /x/dovrin/drive; ("", "/h") and
// ("rel", "/h") give /h/.local/share/dovrin/drive.
std::optional<std::filesystem::path> userDriveFolder(const char* xdgDataHome, const char* home);

// The sample drive installed with `program` (the path of the running program).
std::filesystem::path installedSampleDrive(const std::filesystem::path& program);

struct DriveChoice {
    std::filesystem::path folder;
    std::string note;  // said once, when the user's drive was just made; else empty
};

// The drive to start on with no --drive: `current` when it holds a dovrin.ini, else
// `userDrive`, which is first copied whole from `sample` when it does not exist. The copy is
// made beside it under another name and renamed when complete, so a failed copy leaves
// nothing behind. nullopt, with `error` set, when there is no drive to start on.
std::optional<DriveChoice> chooseDrive(const std::filesystem::path& current,
                                       const std::optional<std::filesystem::path>& userDrive,
                                       const std::filesystem::path& sample, std::string& error);

}  // namespace dovrin
