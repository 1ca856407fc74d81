// The image file renderer: small bitmaps and icons made here at each depth, the ways the
// renderer reads them, hostile files, and the real files of the shared test data.
#include "accessories/image_file_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "support/temp_folder.h"

namespace dovrin {
namespace {

using test::TempFolder;
using Bytes = std::vector<uint8_t>;

void put16(Bytes& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void put32(Bytes& bytes, int64_t value) {
    put16(bytes, static_cast<int>(value & 0xFFFF));
    put16(bytes, static_cast<int>((value >> 16) & 0xFFFF));
}

void append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// The 40-byte image header.
Bytes imageHeader(int64_t width, int64_t height, int bitsPerPixel) {
    Bytes header;
    put32(header, 40);
    put32(header, width);
    put32(header, height);
    put16(header, 1);
    put16(header, bitsPerPixel);
    for (int field = 0; field < 6; ++field) {
        put32(header, 0);
    }
    return header;
}

// A bitmap whose palette has `paletteEntries` entries and whose pixel data follows it (or
// lies at `pixelOffset` when given); the rows are given bottom row first, padded.
Bytes bitmapFile(int64_t width, int64_t height, int bitsPerPixel, int paletteEntries,
                 const Bytes& rows, int64_t pixelOffset = -1) {
    const int64_t naturalOffset = 14 + 40 + 4 * paletteEntries;
    Bytes file = {'B', 'M'};
    put32(file, naturalOffset + static_cast<int64_t>(rows.size()));
    put32(file, 0);
    put32(file, pixelOffset < 0 ? naturalOffset : pixelOffset);
    append(file, imageHeader(width, height, bitsPerPixel));
    file.resize(file.size() + static_cast<std::size_t>(4 * paletteEntries), 0x77);
    if (pixelOffset > naturalOffset) {
        file.resize(static_cast<std::size_t>(pixelOffset), 0x55);
    }
    append(file, rows);
    return file;
}

// One image of an icon file: header with the doubled height, palette, colour rows and mask.
Bytes iconImage(int width, int height, int bitsPerPixel, const Bytes& colourRows) {
    Bytes image = imageHeader(width, 2 * height, bitsPerPixel);
    if (bitsPerPixel < 9) {
        image.resize(image.size() + (std::size_t{4} << bitsPerPixel), 0x77);
    }
    append(image, colourRows);
    image.resize(image.size() + static_cast<std::size_t>(4 * height), 0xFF);  // the mask
    return image;
}

Bytes iconFile(const std::vector<Bytes>& images, int declaredCount = -1) {
    Bytes file;
    put16(file, 0);
    put16(file, 1);
    put16(file, declaredCount < 0 ? static_cast<int>(images.size()) : declaredCount);
    int64_t offset = 6 + 16 * static_cast<int64_t>(images.size());
    for (const Bytes& image : images) {
        file.insert(file.end(), {16, 16, 0, 0});
        put16(file, 1);
        put16(file, 0);  // real icons often leave the bit count 0 here
        put32(file, static_cast<int64_t>(image.size()));
        put32(file, offset);
        offset += static_cast<int64_t>(image.size());
    }
    for (const Bytes& image : images) {
        append(file, image);
    }
    return file;
}

// The decoded pixels as text rows, top row first, "." where nothing is drawn; values 0-15
// as hex digits, larger ones as "#".
std::vector<std::string> picture(const DecodedImage& image) {
    std::vector<std::string> rows(static_cast<std::size_t>(std::max<int>(image.height, 0)),
                                  std::string(static_cast<std::size_t>(image.width), '.'));
    for (const ImageRow& row : image.rows) {
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            const int v = row.values[c];
            rows[static_cast<std::size_t>(row.row)][c] = v < 16 ? "0123456789ABCDEF"[v] : '#';
        }
    }
    return rows;
}

std::vector<std::string> onlyImage(const Bytes& file) {
    const DecodedImageFile decoded = decodeImageFile(file);
    EXPECT_EQ(decoded.images.size(), 1U);
    return decoded.images.empty() ? std::vector<std::string>{} : picture(decoded.images[0]);
}

TEST(ImageDecoder, BitmapsAtEachDepth) {
    // 3 x 2 at 4 bits: rows of 2 bytes padded to 4, the bottom row first.
    EXPECT_EQ(onlyImage(bitmapFile(3, 2, 4, 16, {0x12, 0x30, 0, 0, 0xAB, 0xC0, 0, 0})),
              (std::vector<std::string>{"ABC", "123"}));
    // 3 x 2 at 8 bits, with the pixel data well after the palette.
    EXPECT_EQ(onlyImage(bitmapFile(3, 2, 8, 2, {1, 2, 3, 0, 4, 5, 6, 0}, 200)),
              (std::vector<std::string>{"456", "123"}));
    // 2 x 2 at 24 bits: 6 bytes a row padded to 8; the blue byte is the value.
    const Bytes rows24 = {1, 9, 9, 2, 9, 9, 0, 0, 3, 9, 9, 200, 9, 9, 0, 0};
    const DecodedImageFile decoded = decodeImageFile(bitmapFile(2, 2, 24, 0, rows24));
    ASSERT_EQ(decoded.images.size(), 1U);
    EXPECT_TRUE(decoded.images[0].greyPalette);
    EXPECT_EQ(picture(decoded.images[0]), (std::vector<std::string>{"3#", "12"}));
    EXPECT_EQ(decoded.images[0].rows[1].values[1], 200);
    EXPECT_FALSE(decoded.truncated);
}

TEST(ImageDecoder, IconsAtEachDepthDrawTheirColourRowsOnly) {
    EXPECT_EQ(onlyImage(iconFile({iconImage(2, 2, 4, {0x12, 0, 0, 0, 0x34, 0, 0, 0})})),
              (std::vector<std::string>{"34", "12"}));
    EXPECT_EQ(onlyImage(iconFile({iconImage(2, 2, 8, {5, 6, 0, 0, 7, 8, 0, 0})})),
              (std::vector<std::string>{"78", "56"}));
    EXPECT_EQ(onlyImage(iconFile({iconImage(1, 2, 24, {4, 0, 0, 0, 9, 0, 0, 0})})),
              (std::vector<std::string>{"9", "4"}));
    // Bit depths the renderer does not draw leave an image without pixels.
    for (int bits : {1, 16, 32}) {
        EXPECT_EQ(onlyImage(iconFile({iconImage(2, 2, bits, Bytes(16, 1))})),
                  (std::vector<std::string>{"..", ".."}))
            << bits;
    }
}

TEST(ImageDecoder, TwoIconImagesAreBothDrawnInFileOrder) {
    const DecodedImageFile decoded = decodeImageFile(
        iconFile({iconImage(2, 1, 8, {1, 1, 0, 0}), iconImage(1, 1, 8, {2, 0, 0, 0})}));
    ASSERT_EQ(decoded.images.size(), 2U);
    EXPECT_EQ(picture(decoded.images[0]), std::vector<std::string>{"11"});
    EXPECT_EQ(picture(decoded.images[1]), std::vector<std::string>{"2"});
}

TEST(ImageDecoder, KeepsTheWaysItReadsFiles) {
    // A 4-bit bitmap with a 2-entry palette: its rows are taken from after 16 entries, that
    // is 52 bytes after that row, whatever the pixel-data offset says.
    Bytes shortPalette = bitmapFile(2, 1, 4, 2, {0x12, 0, 0, 0});
    shortPalette.resize(shortPalette.size() + 52, 0);
    shortPalette.insert(shortPalette.end(), {0x9A, 0, 0, 0});
    EXPECT_EQ(onlyImage(shortPalette), std::vector<std::string>{"9A"});
    // A negative height (rows top-down) draws nothing.
    EXPECT_EQ(onlyImage(bitmapFile(2, -2, 8, 256, Bytes(8, 1))), std::vector<std::string>{});
    // An icon's header height is halved: 3 gives one row.
    Bytes odd = iconImage(1, 1, 8, {6, 0, 0, 0});
    odd[8] = 3;
    EXPECT_EQ(onlyImage(iconFile({odd})), std::vector<std::string>{"6"});
    // Width and height are the low 16 bits, signed: 65537 is 1.
    EXPECT_EQ(onlyImage(bitmapFile(65537, 1, 8, 0, {7, 0, 0, 0})), std::vector<std::string>{"7"});
}

TEST(ImageDecoder, HostileFilesDrawWhatTheyHoldAndStop) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t rows;  // drawn, over all images
        bool truncated;
    };
    Bytes cutRow = bitmapFile(8, 2, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9});
    Bytes farImage = iconFile({iconImage(2, 1, 8, {1, 1, 0, 0})});
    farImage[6 + 15] = 0x7F;  // the image offset far past the end
    Bytes negativeOffset = bitmapFile(2, 1, 8, 0, {1, 1, 0, 0});
    negativeOffset[13] = 0x80;
    Bytes farPixels = bitmapFile(2, 1, 8, 0, {1, 1, 0, 0});
    farPixels[13] = 0x40;
    const std::vector<Case> cases = {
        // 100 bytes hold 34 pixels of the first row of 32767.
        {"huge width and height", bitmapFile(32767, 32767, 24, 0, Bytes(100, 1)), 1, true},
        {"count 65535 reads as -1", iconFile({iconImage(2, 1, 8, {1, 1, 0, 0})}, 65535), 0, false},
        {"count 32767, one image", iconFile({iconImage(2, 1, 8, {1, 1, 0, 0})}, 32767), 1, true},
        {"image offset past the end", farImage, 0, true},
        {"pixel offset negative", negativeOffset, 0, true},
        {"pixel offset past the end", farPixels, 0, true},
        {"zero width", bitmapFile(0, 5000, 8, 0, Bytes(16, 1)), 0, false},
        {"negative width", bitmapFile(-4, 5000, 8, 0, Bytes(16, 1)), 0, false},
        {"a row cut short", cutRow, 2, true},
        {"header cut short", Bytes(cutRow.begin(), cutRow.begin() + 30), 0, true},
        {"two bytes of a bitmap", Bytes{'B', 'M'}, 0, true},
        {"no image at all", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const DecodedImageFile decoded = decodeImageFile(c.file);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
        std::size_t rows = 0;
        for (const DecodedImage& image : decoded.images) {
            rows += image.rows.size();
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(decoded.truncated, c.truncated) << c.what;
    }
    // The row cut short keeps the pixels whose bytes are there.
    EXPECT_EQ(picture(decodeImageFile(cutRow).images[0]),
              (std::vector<std::string>{"999.....", "12345678"}));
}

// The renderer on a machine in mode 12.
class ImageRendererTest : public ::testing::Test {
protected:
    ImageRendererTest() { display.setDisplayMode(DisplayMode::High16Colours); }

    void writeImage(const std::string& name, const Bytes& bytes) {
        drive.writeFile("gfx/" + name,
                        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    TempFolder drive{"gfx", "tmp"};
    HeadlessHost host;
    Machine machine{host, drive.path()};
    DisplayDevice& display = machine.display;
    ImageFileRenderer renderer{machine};
};

TEST_F(ImageRendererTest, DrawsAnIconWithItsBlackBackgroundAtItsCorner) {
    Bytes rows;
    for (int row = 0; row < 32; ++row) {
        Bytes line(16, 0);
        line[0] = row == 31 ? 0xE0 : 0x00;  // the top row starts with colour 14
        append(rows, line);
    }
    writeImage("ICON.ICO", iconFile({iconImage(32, 32, 4, rows)}));
    display.fillBox(0, 0, 639, 479, 3);
    machine.mouse.mouseShow();
    renderer.drawImageFile(100, 50, "C:\\gfx\\ICON.ICO");
    EXPECT_EQ(display.getPixel(100, 50), 14);
    EXPECT_EQ(display.getPixel(101, 50), 0);
    EXPECT_EQ(display.getPixel(131, 81), 0);  // the mask is never read: the square is black
    EXPECT_EQ(display.getPixel(132, 81), 3);
    EXPECT_EQ(display.getPixel(131, 82), 3);
    EXPECT_EQ(display.getPixel(99, 50), 3);
    EXPECT_TRUE(machine.mouse.visible());
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(ImageRendererTest, TwentyFourBitsTurnThePaletteGreyAndClipAtTheEdges) {
    writeImage("GREY.BMP", bitmapFile(2, 1, 24, 0, {40, 0, 0, 200, 0, 0, 0, 0}));
    renderer.drawImageFile(638, 479, "C:\\gfx\\GREY.BMP");
    EXPECT_EQ(display.getPixel(638, 479), 40 & 15);  // mode 12 keeps the low 4 bits
    EXPECT_EQ(display.getPixel(639, 479), 200 & 15);
    for (int index : {0, 3, 100, 255}) {
        const uint8_t level = static_cast<uint8_t>(index / 4);
        EXPECT_EQ(display.palette()[static_cast<std::size_t>(index)],
                  (std::array<uint8_t, 3>{level, level, level}));
    }
    renderer.drawImageFile(-1, -1, "C:\\gfx\\GREY.BMP");  // only (0, -1) would show: above
    EXPECT_EQ(display.getPixel(0, 0), 0);
}

TEST_F(ImageRendererTest, MissingAndEmptyFilesDrawNothingAndLeaveNoFile) {
    drive.writeFile("gfx/EMPTY.BMP", "");
    drive.writeFile("gfx/KEEP.BMP", "x");
    renderer.drawImageFile(0, 0, "C:\\gfx\\MISSING.BMP");
    renderer.drawImageFile(0, 0, "C:\\gfx\\EMPTY.BMP");
    renderer.drawImageFile(0, 0, "C:\\gfx\\*.*");  // would delete every file of gfx
    renderer.drawImageFile(0, 0, "C:\\gfx\\");     // the folder itself
    renderer.drawImageFile(0, 0, "C:\\nowhere\\A.BMP");
    EXPECT_FALSE(drive.exists("gfx/MISSING.BMP"));
    EXPECT_FALSE(drive.exists("gfx/EMPTY.BMP"));
    EXPECT_TRUE(drive.exists("gfx/KEEP.BMP"));
    EXPECT_EQ(std::count(display.pixels().begin(), display.pixels().end(), 0), 640 * 480);
    EXPECT_EQ(machine.mouse.counter(), -1);  // each call hid and showed it once
}

TEST_F(ImageRendererTest, FilesThatAreNoImagesOrCutShortAreReported) {
    host.setEchoMessages(false);
    drive.writeFile("gfx/NOTE.BMP", "just some text");
    writeImage("CUT.BMP", bitmapFile(4, 4, 8, 0, {1, 2, 3, 4, 5}));
    renderer.drawImageFile(0, 0, "C:\\gfx\\NOTE.BMP");
    renderer.drawImageFile(0, 0, "C:\\gfx\\CUT.BMP");
    ASSERT_EQ(host.messages().size(), 2U);
    EXPECT_NE(host.messages()[0].find("neither a bitmap nor an icon"), std::string::npos);
    EXPECT_NE(host.messages()[1].find("ends before"), std::string::npos);
    EXPECT_EQ(display.getPixel(0, 3), 1);  // the bottom row it holds is drawn
    EXPECT_TRUE(drive.exists("gfx/NOTE.BMP"));
}

// The renderer decodes each row as it draws it; what it draws is what the decoder gives,
// painted row by row, for files at each depth, odd widths, two icon images and files cut short.
TEST_F(ImageRendererTest, DrawsTheRowsTheDecoderGives) {
    Bytes cut = bitmapFile(7, 3, 4, 0, {0x12, 0x34, 0x56, 0x70, 0x89, 0xAB, 0xCD, 0xE0, 0x11});
    const std::vector<Bytes> files = {
        bitmapFile(5, 3, 4, 0, Bytes(12, 0x9A)),
        bitmapFile(3, 2, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0}),
        bitmapFile(2, 2, 24, 0, {10, 0, 0, 20, 0, 0, 0, 0, 30, 0, 0, 40, 0, 0, 0, 0}),
        iconFile({iconImage(2, 1, 8, {1, 2, 0, 0}), iconImage(1, 1, 4, {0xF0, 0, 0, 0})}),
        cut,
    };
    host.setEchoMessages(false);
    HeadlessHost otherHost;
    Machine other{otherHost, drive.path()};
    for (std::size_t n = 0; n < files.size(); ++n) {
        const std::string name = "F" + std::to_string(n) + ".IMG";
        writeImage(name, files[n]);
        display.fillBox(0, 0, 639, 479, 5);
        renderer.drawImageFile(-1, 2, "C:\\gfx\\" + name);
        other.display.setDisplayMode(DisplayMode::High16Colours);
        other.display.fillBox(0, 0, 639, 479, 5);
        for (const DecodedImage& image : decodeImageFile(files[n]).images) {
            for (const ImageRow& row : image.rows) {
                other.display.drawPixelRow(-1, 2 + row.row, row.values);
            }
        }
        EXPECT_EQ(display.pixels(), other.display.pixels()) << n;
    }
}

// Every real image made elsewhere draws within its own rectangle, quickly, and leaves the file
// as it was.
TEST_F(ImageRendererTest, RealFilesDrawInsideTheirRectangle) {
    const std::filesystem::path folder = DOVRIN_TESTDATA_IMAGES;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no test images at " << folder;
    host.setEchoMessages(false);
    int files = 0;
    int drawn = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = item.path().extension().string();
        if (!item.is_regular_file() || (extension != ".bmp" && extension != ".ico")) {
            continue;
        }
        ++files;
        std::ifstream in(item.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const DecodedImageFile decoded = decodeImageFile(bytes);
        int right = 0;
        int bottom = 0;
        for (const DecodedImage& image : decoded.images) {
            right = std::max<int>(right, image.width);
            bottom = std::max<int>(bottom, image.height);
        }
        const std::string name = "T" + std::to_string(files) + ".IMG";
        writeImage(name, bytes);
        display.setDisplayMode(DisplayMode::High16Colours);
        display.fillBox(0, 0, 639, 479, 5);
        const auto start = std::chrono::steady_clock::now();
        renderer.drawImageFile(40, 30, "C:\\gfx\\" + name);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << item.path();
        bool inside = true;
        bool changed = false;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (display.getPixel(x, y) == 5) {
                    continue;
                }
                changed = true;
                inside = inside && x >= 40 && y >= 30 && x < 40 + right && y < 30 + bottom;
            }
        }
        EXPECT_TRUE(inside) << item.path();
        drawn += changed ? 1 : 0;
        EXPECT_EQ(drive.readFile("gfx/" + name).size(), bytes.size()) << item.path();
    }
    EXPECT_GT(files, 0);
    EXPECT_GT(drawn, files / 4);  // the 4-, 8- and 24-bit files draw something
}

}  // namespace
}  // namespace dovrin
