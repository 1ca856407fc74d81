// What the fuzz targets share: a drive folder made once per process and emptied for every
// input, a guarded folder beside it that nothing may change, and invariant checks that stop
// the run with a message (libFuzzer then keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dovrin::fuzz {

// The drive C: of a target: dovrin.ini (mode 12, no wallpaper, screensaver off), desk, gfx,
// tmp; beside it a folder "outside" with a file that links on the drive may point at, and
// that is hard-linked into the drive where the shell writes.
class FuzzDrive {
public:
    FuzzDrive();
    ~FuzzDrive();
    FuzzDrive(const FuzzDrive&) = delete;
    FuzzDrive& operator=(const FuzzDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& outside() const { return outside_; }

    // Puts the drive back to its fresh state.
    void reset() const;
    void write(std::string_view relativePath, std::string_view bytes) const;
    // Stops the run when anything outside the drive was created, changed or removed.
    void checkOutsideUnchanged() const;

private:
    std::filesystem::path base_;
    std::filesystem::path root_;
    std::filesystem::path outside_;
};

// The one drive of this process.
FuzzDrive& processDrive();

// Stops the run with the message when the condition fails.
void check(bool condition, std::string_view what);

std::string_view asText(const uint8_t* data, std::size_t size);

}  // namespace dovrin::fuzz
