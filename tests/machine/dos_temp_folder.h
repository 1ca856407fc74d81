// A fresh host folder for one test, to mount as drive C:, removed again afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace dovrin::test {

class DosTempFolder {
public:
    // The folder mounted as C:; its parent holds files "outside the drive".
    std::filesystem::path drive() const { return folder_.path() / "drive"; }
    std::filesystem::path outside() const { return folder_.path(); }

    // Writes a file below the drive ("desk/BOOT.BAS"), creating folders on the way.
    void write(std::string_view relativePath, std::string_view contents) const {
        folder_.writeFile(onDrive(relativePath), contents);
    }
    std::string read(std::string_view relativePath) const {
        return folder_.readFile(onDrive(relativePath));
    }
    bool exists(std::string_view relativePath) const {
        return folder_.exists(onDrive(relativePath));
    }

private:
    static std::string onDrive(std::string_view relativePath) {
        return "drive/" + std::string(relativePath);
    }

    TempFolder folder_{"drive"};
};

}  // namespace dovrin::test
