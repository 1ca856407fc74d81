// The temporary folder that every test's files live in.
#include "support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dovrin::test {

// Every helper resolves its relative path against the one directory made here, which lasts until
// the destructor deletes the whole tree. Writing creates missing parents and throws on failure,
// while reading a missing file just gives an empty string. The free functions work without a
// folder object.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dovrin-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the real
    // name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = pattern;
}

// Once the delegated constructor has finished, the destructor will run even if makeFolder throws,
// so no half-filled folder stays behind.
TempFolder::TempFolder(std::initializer_list<std::string_view> subfolders) : TempFolder() {
    for (std::string_view folder : subfolders) {
        makeFolder(folder);
    }
}

TempFolder::~TempFolder() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::makeFolder(std::string_view relativePath) const {
    std::filesystem::create_directories(path_ / std::filesystem::path(relativePath));
}

void TempFolder::writeFile(std::string_view relativePath, std::string_view contents) const {
    const std::filesystem::path file = path_ / std::filesystem::path(relativePath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open also ends here, since it leaves the stream in a failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string TempFolder::readFile(std::string_view relativePath) const {
    std::ifstream in(path_ / std::filesystem::path(relativePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::exists(std::string_view relativePath) const {
    return std::filesystem::exists(path_ / std::filesystem::path(relativePath));
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void setLocalTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                  int minute) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: March 1994 becomes 94 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const auto system = std::chrono::system_clock::from_time_t(std::mktime(&local));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system));
}

}  // namespace dovrin::test
