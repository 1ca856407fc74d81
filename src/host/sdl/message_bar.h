// The newest message of the shell laid into the black bars beside the picture, so that it can
// be read in full screen too, where no title bar shows, and still covers nothing of the
// picture: in the bar below the picture when there is one a text line high, else in the left
// bar when it is wide enough for 16 characters, from its foot upwards. The text is drawn in
// the PC's own 8x8 font, at a whole scale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/sdl/view_geometry.h"

namespace dovrin {

struct BarText {
    int x = 0;  // the top-left corner of the first line, in output pixels
    int y = 0;
    int scale = 1;  // output pixels per font pixel; a character is 8 wide, a line 10 high
    std::vector<std::string> lines;
};

// Where `message` goes in an output of the given size with the picture in `view`; nullopt when
// the bars have no room or the message is empty. Lines that do not fit are left out.
std::optional<BarText> layMessageInBars(std::string_view message, int outputWidth, int outputHeight,
                                        const ViewRect& view);

// Calls paint(x, y, size) for every set font pixel of the text, as squares of output pixels.
template <typename Paint>
void forEachBarTextPixel(const BarText& text, Paint paint);

}  // namespace dovrin

#include "desktop/shell_face.h"

namespace dovrin {

template <typename Paint>
void forEachBarTextPixel(const BarText& text, Paint paint) {
    for (std::size_t line = 0; line < text.lines.size(); ++line) {
        const std::string& characters = text.lines[line];
        for (std::size_t column = 0; column < characters.size(); ++column) {
            const int code = static_cast<unsigned char>(characters[column]);
            for (int row = 0; row < 8; ++row) {
                const uint8_t bits = shellFontRow(code, row);
                for (int bit = 0; bit < 8; ++bit) {
                    if ((bits & (0x80 >> bit)) != 0) {
                        paint(text.x + (static_cast<int>(column) * 8 + bit) * text.scale,
                              text.y + (static_cast<int>(line) * 10 + row) * text.scale,
                              text.scale);
                    }
                }
            }
        }
    }
}

}  // namespace dovrin
