// A fresh host folder for one test, to mount as drive C:, removed again afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace dovrin::testing {

class DosTempFolder {
public:
    DosTempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("dovrin-dos-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "drive");
    }
    ~DosTempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    DosTempFolder(const DosTempFolder&) = delete;
    DosTempFolder& operator=(const DosTempFolder&) = delete;

    // The folder mounted as C:; its parent holds files "outside the drive".
    std::filesystem::path drive() const { return path_ / "drive"; }
    std::filesystem::path outside() const { return path_; }

    // Writes a file below the drive ("desk/BOOT.BAS"), creating folders on the way.
    void write(std::string_view relativePath, std::string_view contents) const {
        const std::filesystem::path file = drive() / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    std::string read(std::string_view relativePath) const {
        std::ifstream in(drive() / relativePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool exists(std::string_view relativePath) const {
        return std::filesystem::exists(drive() / relativePath);
    }

private:
    std::filesystem::path path_;
};

}  // namespace dovrin::testing
