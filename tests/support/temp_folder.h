// A fresh folder under the system's temporary directory for one test, removed again when the
// object goes, with small helpers for the files in it.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin::test {

class TempFolder {
public:
    // The folder's name is unique (mkdtemp), so tests running at the same time never share it.
    TempFolder();
    // Also makes the named empty sub-folders ("desk", "tmp").
    explicit TempFolder(std::initializer_list<std::string_view> subfolders);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Makes a folder under the root, with the folders on the way.
    void makeFolder(std::string_view relativePath) const;
    // Writes a file under the root ("desk/BOOT.BAS"), creating folders on the way; throws when
    // the file cannot be written, so a test never goes on without its input.
    void writeFile(std::string_view relativePath, std::string_view contents) const;
    // The whole file, or "" when there is none.
    std::string readFile(std::string_view relativePath) const;
    bool exists(std::string_view relativePath) const;

private:
    std::filesystem::path path_;
};

// The lines joined into a DOS text, each ended with CR LF.
std::string crlfLines(const std::vector<std::string>& lines);

// Sets a file's modification time to a local date and time, as DIR will show it.
void setLocalTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                  int minute);

}  // namespace dovrin::test
