// A drive folder for the benchmarks in a fresh temporary directory, with desk, gfx and tmp,
// removed again when the object goes. The benchmarks link the core without the tests'
// support library, so they keep this small helper of their own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dovrin {

class BenchDrive {
public:
    BenchDrive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dovrin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root_ = pattern;
        for (const char* folder : {"desk", "gfx", "tmp"}) {
            std::filesystem::create_directory(root_ / folder);
        }
    }
    ~BenchDrive() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    BenchDrive(const BenchDrive&) = delete;
    BenchDrive& operator=(const BenchDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes a text file below the root ("desk/BOOT.BAS"), each line ended with CR LF.
    void write(const std::string& relativePath, const std::vector<std::string>& lines) const {
        std::ofstream file(root_ / relativePath, std::ios::binary);
        for (const std::string& line : lines) {
            file << line << "\r\n";
        }
    }

private:
    std::filesystem::path root_;
};

}  // namespace dovrin
