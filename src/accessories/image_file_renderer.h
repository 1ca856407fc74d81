// The image file renderer: uncompressed BMP and ICO files at 4, 8 and 24 bits per pixel,
// drawn row by row with their values taken as colour numbers of the current palette.
//
// How a file is read (little-endian; 16-bit values signed, 32-bit offsets signed):
//
//   bytes 0-5    three words; the first 19778 ("BM") makes a bitmap, anything else an icon
//                file whose third word is its number of images
//   bitmap       bytes 10-13 the pixel-data offset; the image header at byte 14
//   icon         a 16-byte directory entry per image from byte 6; bytes 12-15 of an entry
//                give the offset of that image's header
//   header       40 bytes: width W (low 16 bits of bytes 4-7), height H (bytes 8-11, halved
//                for icons, whose mask rows follow the colour rows), bits per pixel (14-15)
//   palette      2^bits entries of 4 bytes after the header for bits below 9, never applied
//   rows         bottom row first, each padded to a multiple of 4 bytes:
//                  4 bits   (W + 1) / 2 bytes, high nibble the left pixel; read right after
//                           the 16 palette entries, whatever the pixel-data offset says
//                  8 bits   W bytes; a bitmap's rows start at the pixel-data offset, an
//                           icon's right after its palette
//                  24 bits  3 W bytes, the blue byte of each pixel is its value; a bitmap's
//                           rows start at the pixel-data offset; the display palette turns
//                           into a grey ramp (entry i = i / 4 in each component) first
//                  others   nothing is drawn
//
// So a 2 x 2 bitmap at 4 bits with the bytes 0x12 and 0x34 in its two rows draws 3 and 4 in
// its top row and 1 and 2 below them.
//
// A file is never read past its end: an image whose header or rows the file does not hold
// draws the whole rows it holds (and the pixels of a row cut short) and stops there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

class Machine;

// One pixel row of an image, in drawing order: the row number from the top (0 .. H - 1) and
// the values of its columns 0, 1, ... (fewer than W when the file ends inside the row).
struct ImageRow {
    int row = 0;
    std::vector<uint8_t> values;
};

struct DecodedImage {
    int16_t width = 0;
    int16_t height = 0;  // rows drawn from the header, halved for icons
    int16_t bitsPerPixel = 0;
    bool greyPalette = false;  // a 24-bit image sets the grey ramp before its rows
    std::vector<ImageRow> rows;
};

enum class ImageFileKind { Bitmap, Icon, Unknown };

struct DecodedImageFile {
    ImageFileKind kind = ImageFileKind::Unknown;
    std::vector<DecodedImage> images;  // in file order; each covers the one before
    bool truncated = false;            // the file ended before something it describes
};

// The images of a whole file, as the renderer draws them. A file that starts with neither
// 19778 nor 0 is of kind Unknown and has no images.
DecodedImageFile decodeImageFile(std::span<const uint8_t> bytes);

class ImageFileRenderer {
public:
    explicit ImageFileRenderer(Machine& machine) : machine_(machine) {}

    // Draws the file with its top-left pixel at (x, y); off-screen pixels are left out. A
    // missing or empty file draws nothing and leaves no file of that name behind (the open
    // would have created it). A path with wildcards draws nothing and touches no file. Each
    // path is read and decoded once for the life of the renderer (the desktop's icon drawn
    // for every file reads its file once); a file that draws with a message gives it every
    // time. Each row is decoded as it is drawn.
    void drawImageFile(int16_t x, int16_t y, std::string_view path);

private:
    // A file as it was read: its bytes, decoded again row by row at each drawing, and the
    // message its drawing gives, if any. A missing or empty file has no bytes.
    struct ReadFile {
        std::string path;
        std::unique_ptr<uint8_t[]> bytes;  // not set to zeros first: the read fills them
        std::size_t size = 0;
        std::string message;
    };
    // The wallpaper and the two icons; a further path makes the renderer forget the oldest.
    static constexpr std::size_t kRememberedFiles = 3;
    const ReadFile& readFile(std::string_view path);

    Machine& machine_;
    std::vector<ReadFile> files_;
    std::vector<uint8_t> rowValues_;  // the row being drawn, kept for the next one
};

}  // namespace dovrin
