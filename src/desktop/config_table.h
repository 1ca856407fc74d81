// The configuration of \dovrin.ini: entries 1-10 hold its value lines as raw text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/screen_geometry.h"

namespace dovrin {

class DosServices;

// The entries that the shell reads, by their line among the value lines; 2, 9 and 10 are read
// into the table and used by nothing.
enum class ConfigEntry : int {
    DisplayMode = 1,     // the display mode of the desktop
    Wallpaper = 3,       // the wallpaper is drawn only when this is exactly "1"
    WallpaperImage = 4,  // the wallpaper's image file in gfx
    FileIcon = 5,        // the icon of the desktop's files, in gfx
    Screensaver = 6,     // 1 = on
    IdleMinutes = 7,     // idle minutes before the screensaver starts
    ProgramIcon = 8,     // the icon of programs (EXE and COM), in gfx
};

struct ConfigTable {
    static constexpr int kEntries = 11;  // 0-10; entry 0 is never used
    std::array<std::string, kEntries> entries;

    // The raw text of an entry; "" for one outside 1-10.
    const std::string& text(ConfigEntry entry) const;
    // The decimal number of an entry (blanks ignored, 0 when there is none).
    double number(ConfigEntry entry) const;
    // The display mode that entry 1 names, its number rounded to 16 bits ("12.4" is 12).
    DisplayMode displayMode() const;

    // Fills entries 1-10 from the lines of the text (CR LF or LF ends a line): a line that
    // starts with "'" is a comment, every other line, empty ones included, is the next value.
    // Value lines after the tenth are ignored; entries without a line stay empty.
    void readText(std::string_view text);
    // readText of a file of the drive; false, with the table unchanged, when it cannot be
    // read. A file larger than the drive reads whole (DosServices::kMaxWholeFileBytes) is
    // refused, and tooLargeBytes then holds its size (0 after any other outcome).
    bool readFile(DosServices& dos, std::string_view dosPath);
    uint64_t tooLargeBytes = 0;
};

// The modes the desktop, its windows and their backing files can run in: the graphics modes.
constexpr bool isDesktopMode(DisplayMode mode) {
    return mode == DisplayMode::Low16Colours || mode == DisplayMode::High16Colours ||
           mode == DisplayMode::Low256Colours;
}

}  // namespace dovrin
