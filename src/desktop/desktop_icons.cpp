// The desktop's wallpaper and icons, drawn once when the desktop first shows.
#include "desktop/desktop_icons.h"

#include "desktop/shell.h"

namespace dovrin {

namespace {

constexpr int kIconsPerColumn = 7;
constexpr int kFirstColumnX = 30;
constexpr int kColumnWidth = 120;
constexpr int kRowHeight = 60;
constexpr int kLabelBelowIcon = 33;
constexpr int kBlack = 0;
constexpr int kWhite = 15;

std::string_view withoutBlanks(std::string_view text) {
    // A text of blanks alone has to leave early, since there is no first or last character to cut
    // between. Blanks inside the text stay.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Columns first..last (1-based, inclusive) of the entry, as far as it reaches.
std::string_view columns(std::string_view entry, std::size_t first, std::size_t last) {
    // substr throws for a start beyond the end, hence this test; a last column beyond the end is
    // simply cut off.
    if (first > entry.size()) {
        return {};
    }
    return entry.substr(first - 1, last - first + 1);
}

}  // namespace

// Entries fill a column of seven from the top, then the next column to the right. Index 9 is
// position 8, so column 1 and row 1 counted from 0: x = 30 + 120 = 150 and y = 60. With the entry
// "README  TXT" the label README.TXT has 10 characters and goes to x = 150 - 16 - 5 = 129, y = 93.
IconLayout iconLayout(int16_t index, std::string_view entry) {
    IconLayout icon;
    const int position = index - 1;
    icon.x = static_cast<int16_t>(kFirstColumnX + kColumnWidth * (position / kIconsPerColumn));
    icon.y = static_cast<int16_t>(kRowHeight * (position % kIconsPerColumn));
    const std::string_view extension = withoutBlanks(columns(entry, 9, 20));
    icon.extension = std::string(extension);
    icon.label = std::string(withoutBlanks(columns(entry, 1, 8))) + "." + icon.extension;
    icon.isProgram = extension == "EXE" || extension == "COM";
    const auto length = static_cast<int>(icon.label.size());
    icon.labelX = static_cast<int16_t>(icon.x - 16 - length / 2);
    icon.labelY = static_cast<int16_t>(icon.y + kLabelBelowIcon);
    return icon;
}

// The inverse of iconLayout, built on the same grid constants, so a change to the grid moves icons
// and hit boxes together. The point (160, 70) lies in column 1 and row 2, which gives entry 7 + 2
// = 9. The edges are exclusive, so 29 pixels count each way, and the label below the icon is not
// part of the box. A cell past listingCount is a miss.
int16_t iconAt(int x, int y, int columns, int16_t listingCount) {
    constexpr int kHitBoxSize = 30;
    for (int column = 0; column < columns; ++column) {
        const int left = kFirstColumnX + kColumnWidth * column;
        if (!(left < x && x < left + kHitBoxSize)) {
            continue;
        }
        for (int row = 1; row <= kIconsPerColumn; ++row) {
            const int top = kRowHeight * (row - 1);
            const int entry = kIconsPerColumn * column + row;
            if (top < y && y < top + kHitBoxSize && entry <= listingCount) {
                return static_cast<int16_t>(entry);
            }
        }
    }
    return 0;
}

void Shell::showDesktop() {
    const std::string gfx = machine.dos.currentPath() + "\\gfx\\";
    if (config.text(ConfigEntry::Wallpaper) == "1") {
        images.drawImageFile(0, 0, gfx + config.text(ConfigEntry::WallpaperImage));
    }
    // The wallpaper is drawn before this so that it cannot cover the icons. The listing filled
    // here is also the one that clickScene hands to the click decision, so entry numbers mean the
    // same file in both.
    lister.listDirectory(listing, machine.dos.currentPath() + "\\desk", "*.*",
                         static_cast<int>(ListingOrder::NameAscending));
    for (int16_t index = 1; index <= listing.listingCount; ++index) {
        const IconLayout icon = iconLayout(index, listing.entries[static_cast<std::size_t>(index)]);
        images.drawImageFile(
            icon.x, icon.y,
            gfx + config.text(icon.isProgram ? ConfigEntry::ProgramIcon : ConfigEntry::FileIcon));
        const int length = static_cast<int>(icon.label.size());
        // The box comes before the text, which would otherwise be painted over. It allows 8 pixels
        // per character: README.TXT at labelX 129 gets a box from x 135 to 215.
        machine.display.fillBox(icon.labelX + 6, icon.labelY, icon.labelX + 6 + 8 * length,
                                icon.labelY + 7, kBlack);
        windows.drawText(icon.labelX, icon.labelY, icon.label, kWhite, 0);
    }
    // The pointer shows for the first time; the main loop starts, and from now on keys typed
    // while a script runs are held for it.
    machine.mouse.mouseShow();
    machine.input.holdKeys(true);
}

}  // namespace dovrin
