// The shared drive of the fuzz targets and their invariant checks.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace dovrin::fuzz {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGuardedText = "outside the drive";

// A file that cannot be opened reads as empty, which differs from kGuardedText, so a removed
// guarded file counts as changed.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

FuzzDrive::FuzzDrive() {
    // mkdtemp writes the final name over the X characters, so it needs this writable string, which
    // then holds the folder's path.
    std::string pattern = (fs::temp_directory_path() / "dovrin-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    base_ = pattern;
    root_ = base_ / "drive";
    outside_ = base_ / "outside";
    fs::create_directories(outside_);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // reset() links to the file.
    std::ofstream(outside_ / "guarded.txt", std::ios::binary) << kGuardedText;
    reset();
}

FuzzDrive::~FuzzDrive() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

void FuzzDrive::reset() const {
    std::error_code ignored;
    // An input may have left tmp without write permission, which would keep remove_all from
    // emptying it. On the first call the folder does not exist yet and the error is ignored.
    fs::permissions(root_ / "tmp", fs::perms::owner_all, ignored);
    // remove_all deletes links rather than following them, so links to the outside folder go
    // without touching its files.
    fs::remove_all(root_, ignored);
    for (const char* folder : {"desk", "gfx", "tmp"}) {
        fs::create_directories(root_ / folder);
    }
    write("dovrin.ini", "12\r\n0\r\n0\r\nWALL.BMP\r\nICON.ICO\r\n0\r\n3\r\nPROG.ICO\r\n0\r\n0\r\n");
    // Hard links to the guarded file where the shell writes (a window's backing file, DIR's
    // usual output): writing through them would change it.
    for (const char* linked : {"tmp/BACK 1", "tmp/FRONT 2", "DIRLIST.TXT"}) {
        fs::create_hard_link(outside_ / "guarded.txt", root_ / linked, ignored);
    }
}

void FuzzDrive::write(std::string_view relativePath, std::string_view bytes) const {
    const fs::path file = root_ / fs::path(relativePath);
    fs::create_directories(file.parent_path());
    // Truncation keeps the existing file, so writing to a hard-linked name such as tmp/BACK 1
    // would change guarded.txt as well.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FuzzDrive::checkOutsideUnchanged() const {
    std::size_t entries = 0;
    std::error_code error;
    // A folder that cannot be read ends the loop early with a low count, so a removed outside
    // folder gives 0 and fails the check below.
    for (fs::directory_iterator it(outside_, error), end; !error && it != end;
         it.increment(error)) {
        ++entries;
    }
    check(entries == 1, "a file appeared beside the drive");
    check(readAll(outside_ / "guarded.txt") == kGuardedText, "the file beside the drive changed");
    std::size_t baseEntries = 0;
    for (fs::directory_iterator it(base_, error), end; !error && it != end; it.increment(error)) {
        ++baseEntries;
    }
    // The two entries are drive and outside.
    check(baseEntries == 2, "a file appeared next to the drive's folder");
}

FuzzDrive& processDrive() {
    // Made on the first call and removed at normal exit. When check() aborts, the destructor does
    // not run, so the folder stays on disk.
    static FuzzDrive drive;
    return drive;
}

void check(bool condition, std::string_view what) {
    if (!condition) {
        // A string_view need not end in NUL, so its length is passed as the precision.
        std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()),
                     what.data());
        std::abort();
    }
}

// The view copies nothing and is valid only as long as the input bytes are.
std::string_view asText(const uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace dovrin::fuzz
