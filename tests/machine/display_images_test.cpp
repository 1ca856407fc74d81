// Rectangle capture and put in the packed layout, and memory-image files, including
// rectangles off the screen and malformed files.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display_fixture.h"

namespace dovrin::test {
namespace {

// Captures screen rectangles into an ImageBuffer, puts them back, and saves and loads them as
// files, checking pixels, return values and buffer contents. A buffer starts with width and
// height, one word each, and the pixel data follows from byte 4. Most pixel tests first paint a
// pattern that depends on position, then compare with a copy of the screen or with the pattern's
// formula. File tests reach the same folder from two sides, as C:\tmp through the display and as
// tmp on the host, which lets them plant or inspect raw bytes.
class DisplayImages : public DisplayFixture {
protected:
    // Every pixel a colour of its own position, all 16 colours in use.
    void paintPattern(int salt = 0) {
        for (int y = 0; y < display.height(); ++y) {
            for (int x = 0; x < display.width(); ++x) {
                // 7 and 16 have no common factor, so any 16 neighbours in a row have 16 different
                // colours, and each row is shifted by 3 against the one above. A salt other than a
                // multiple of 16 changes every pixel.
                display.setPixel(x, y, (x * 7 + y * 3 + salt) % 16);
            }
        }
    }

    static ImageBuffer windowBuffer() {
        ImageBuffer buffer;
        buffer.resize(ImageBuffer::kWindowElements);
        return buffer;
    }

    void writeHostFile(const char* name, const std::vector<uint8_t>& bytes) const {
        drive.writeFile(std::string("tmp/") + name, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<uint8_t> readHostFile(const char* name) const {
        const std::string text = drive.readFile(std::string("tmp/") + name);
        return {text.begin(), text.end()};
    }
};

// In mode 12 a row takes its width rounded up to whole bytes, times four, and the header adds 4
// bytes: 321 pixels need 41 * 4 = 164 bytes, and 201 rows make 32964 + 4 = 32968. Even a single
// pixel costs 4 + 4 = 8. In mode 13 a pixel is one byte, so 10 x 10 gives 100 + 4.
TEST_F(DisplayImages, ImageBytesFollowTheSizeRule) {
    EXPECT_EQ(display.imageBytes(321, 201), 32968u);
    EXPECT_EQ(display.imageBytes(320, 200), 32004u);
    EXPECT_EQ(display.imageBytes(321, 82), 13452u);
    EXPECT_EQ(display.imageBytes(1, 1), 8u);
    display.setDisplayMode(DisplayMode::Low256Colours);
    EXPECT_EQ(display.imageBytes(10, 10), 104u);
}

TEST_F(DisplayImages, CaptureAndPutGiveBackEveryPixel) {
    paintPattern();
    const std::vector<uint8_t> before = display.pixels();
    ImageBuffer buffer = windowBuffer();
    ASSERT_TRUE(display.captureImage(420, 250, 100, 50, buffer));  // corners in any order
    // Both corners belong to the rectangle: 420 - 100 + 1 = 321 wide and 250 - 50 + 1 = 201 high.
    EXPECT_EQ(buffer.words()[0], 321);
    EXPECT_EQ(buffer.words()[1], 201);

    display.clearScreen();
    ASSERT_TRUE(display.putImage(100, 50, buffer, PutMode::Replace));
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 100 && x <= 420 && y >= 50 && y <= 250;
            ASSERT_EQ(display.getPixel(x, y), inside ? before[y * 640 + x] : 0) << x << ", " << y;
        }
    }
}

TEST_F(DisplayImages, Mode13KeepsAByteAPixel) {
    display.setDisplayMode(DisplayMode::Low256Colours);
    for (int x = 0; x < 256; ++x) {
        display.setPixel(x, 7, x);
    }
    ImageBuffer buffer;
    // Elements are 16-bit words, so 200 of them hold 400 bytes, enough for the 4-byte header and
    // 256 pixels.
    buffer.resize(200);
    ASSERT_TRUE(display.captureImage(0, 7, 255, 7, buffer));
    EXPECT_EQ(buffer.byteAt(4 + 200), 200);
    display.clearScreen();
    ASSERT_TRUE(display.putImage(0, 8, buffer, PutMode::Replace));
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(display.getPixel(x, 8), x);
    }
}

// Applying the same value twice by exclusive or cancels out, so the second put must restore the
// screen. The three positions lie inside the screen, across its right and bottom edges, and across
// its left and top edges.
TEST_F(DisplayImages, ExclusiveOrPutTwiceRestoresTheScreen) {
    paintPattern(5);
    ImageBuffer buffer = windowBuffer();
    ASSERT_TRUE(display.captureImage(0, 0, 320, 200, buffer));
    // Repainted without the salt, so that the screen differs from the image that is about to be
    // put on it.
    paintPattern();
    const std::vector<uint8_t> before = display.pixels();

    for (auto [x, y] : {std::pair{200, 100}, {500, 400}, {-100, -50}}) {
        ASSERT_TRUE(display.putImage(x, y, buffer, PutMode::ExclusiveOr));
        const int insideX = std::max(x, 0) + 3, insideY = std::max(y, 0) + 2;
        // The expected colour comes from the pixel's place within the image, not on the screen.
        // For the put at (-100, -50) the checked pixel (3, 2) is image pixel (103, 52), with
        // colour (721 + 156 + 5) % 16 = 2; the screen had (21 + 6) % 16 = 11 there, and 11 ^ 2
        // gives 9.
        const int captured = ((insideX - x) * 7 + (insideY - y) * 3 + 5) % 16;
        EXPECT_EQ(display.getPixel(insideX, insideY), before[insideY * 640 + insideX] ^ captured);
        ASSERT_TRUE(display.putImage(x, y, buffer, PutMode::ExclusiveOr));
        EXPECT_EQ(display.pixels(), before) << x << ", " << y;
    }
}

TEST_F(DisplayImages, OffScreenPixelsCaptureAsZeroAndAreNeverWritten) {
    display.fillBox(0, 0, 639, 479, 5);
    ImageBuffer buffer = windowBuffer();
    // The image is 20 x 20, and its first ten columns and rows lie off the screen. Image pixel
    // (10, 10) is the first one taken from the screen, at (0, 0).
    ASSERT_TRUE(display.captureImage(-10, -10, 9, 9, buffer));
    ASSERT_TRUE(display.putImage(100, 100, buffer, PutMode::Replace));
    EXPECT_EQ(display.getPixel(109, 109), 0);  // captured from off the screen
    EXPECT_EQ(display.getPixel(110, 110), 5);
    EXPECT_EQ(display.getPixel(119, 119), 5);
    EXPECT_EQ(display.getPixel(120, 120), 5);  // outside the image

    // Put across each edge and wholly off the screen: only on-screen pixels change.
    display.fillBox(0, 0, 639, 479, 5);
    // A put that is partly or wholly off the screen still succeeds. The INT_MIN and INT_MAX
    // position makes sure that clipping copes with the extremes of int.
    for (auto [x, y] : {std::pair{630, 470}, {-15, -15}, {INT_MIN, INT_MAX}, {640, 0}, {0, -20}}) {
        ASSERT_TRUE(display.putImage(x, y, buffer, PutMode::Replace));
    }
    EXPECT_EQ(display.getPixel(639, 479), 0);  // image (9, 9) at (630, 470)
    EXPECT_EQ(display.getPixel(0, 0), 5);      // image (15, 15) at (-15, -15): captured 5
    // Only the put at (630, 470) leaves zeros, from image columns and rows 0 to 9. The one at
    // (-15, -15) shows just its captured 5s, and the other three touch nothing.
    EXPECT_EQ(countColour(0), 10 * 10);
}

TEST_F(DisplayImages, CaptureThatDoesNotFitIsRefusedUntouched) {
    ImageBuffer buffer = windowBuffer();
    for (uint16_t& word : buffer.words()) {
        word = 0xABCD;
    }
    const std::vector<uint16_t> before = buffer.words();
    // One row more than the window buffer is made for: 202 * 164 + 4 = 33132 bytes against 32968.
    EXPECT_FALSE(display.captureImage(0, 0, 320, 201, buffer));  // 321 x 202
    // The width of this rectangle does not fit an int, so the size has to be worked out in a wider
    // type.
    EXPECT_FALSE(display.captureImage(INT_MIN, INT_MIN, INT_MAX, INT_MAX, buffer));
    EXPECT_FALSE(display.captureImage(0, 0, 70000, 0, buffer));  // wider than the header holds
    display.setDisplayMode(DisplayMode::Low256Colours);
    // The rectangle that fits in mode 12 needs 321 * 201 + 4 = 64525 bytes at a byte per pixel.
    EXPECT_FALSE(display.captureImage(0, 0, 320, 200, buffer));
    EXPECT_EQ(buffer.words(), before);
}

// The size has to be checked from the header before any pixel is drawn: 321 x 201 stands for 32968
// bytes, but 100 elements hold only 200.
TEST_F(DisplayImages, PutWhoseHeaderClaimsMoreThanTheBufferIsRefused) {
    paintPattern();
    const std::vector<uint8_t> before = display.pixels();
    ImageBuffer buffer;
    buffer.resize(100);
    buffer.words()[0] = 321;
    buffer.words()[1] = 201;
    EXPECT_FALSE(display.putImage(0, 0, buffer, PutMode::Replace));
    buffer.words()[0] = 0xFFFF;
    buffer.words()[1] = 0xFFFF;
    EXPECT_FALSE(display.putImage(0, 0, buffer, PutMode::ExclusiveOr));
    ImageBuffer tiny;  // one element: no room for a header
    EXPECT_FALSE(display.putImage(0, 0, tiny, PutMode::Replace));
    EXPECT_EQ(display.pixels(), before);
}

TEST_F(DisplayImages, WindowImageSurvivesItsFile) {
    // A 321 x 201 window whose bottom-right pixels have the colours 8 to 15.
    paintPattern();
    // Colours 8 to 15 all have their highest bit set. With 321 pixels in a row, the one at x = 420
    // is alone in the last group of eight, so lost data at the image's end would show here.
    for (int colour = 8; colour <= 15; ++colour) {
        display.setPixel(420 - (15 - colour), 250, colour);
    }
    const std::vector<uint8_t> before = display.pixels();
    ImageBuffer front = windowBuffer();
    ASSERT_TRUE(display.captureImage(100, 50, 420, 250, front));
    ASSERT_TRUE(display.saveImageFile("C:\\tmp\\back 1", front));

    const std::optional<std::filesystem::path> hostPath = machine.dos.resolve("C:\\tmp\\back 1");
    ASSERT_TRUE(hostPath);
    // 7 bytes of file header and the 32968 bytes of the buffer, with nothing after them.
    EXPECT_EQ(std::filesystem::file_size(*hostPath), 32975u);

    // Loaded into a bigger buffer, as the whole-screen restore does.
    ImageBuffer back;
    // The put takes its size from the image's own header, so spare room at the end of the buffer
    // must not matter.
    back.resize(ImageBuffer::kRestoreElements);
    display.clearScreen();
    ASSERT_TRUE(display.loadImageFile("C:\\tmp\\back 1", back));
    ASSERT_TRUE(display.putImage(100, 50, back, PutMode::Replace));
    for (int colour = 8; colour <= 15; ++colour) {
        EXPECT_EQ(display.getPixel(420 - (15 - colour), 250), colour);
    }
    for (int y = 50; y <= 250; ++y) {
        for (int x = 100; x <= 420; ++x) {
            ASSERT_EQ(display.getPixel(x, y), before[y * 640 + x]) << x << ", " << y;
        }
    }
}

// After the marker byte and four address bytes comes the count of data bytes, low byte first:
// three words give 6, 0. The words themselves are stored the same way, so 0x0201 becomes 1, 2.
TEST_F(DisplayImages, ImageFileHeaderIsMarkerAddressAndCount) {
    ImageBuffer buffer;
    buffer.resize(3);
    buffer.words() = {0x0201, 0x0403, 0x0605};
    ASSERT_TRUE(display.saveImageFile("C:\\tmp\\small.img", buffer));
    EXPECT_EQ(readHostFile("small.img"),
              (std::vector<uint8_t>{0xFD, 0x00, 0x30, 0x00, 0x00, 6, 0, 1, 2, 3, 4, 5, 6}));

    ImageBuffer huge;  // more bytes than the count word can give
    // 40000 elements are 80000 bytes, and a 16-bit count ends at 65535.
    huge.resize(40000);
    EXPECT_FALSE(display.saveImageFile("C:\\tmp\\huge.img", huge));
}

// Each bad file departs from the good one in one respect or breaks off early, and the buffer must
// come through unchanged, so a load has to check everything before it stores the first byte.
TEST_F(DisplayImages, MalformedImageFilesLoadNothing) {
    std::vector<uint8_t> good = {0xFD, 0x00, 0x30, 0x00, 0x00, 0x68, 0x80};  // count 32872
    good.resize(7 + 0x8068, 0x5A);
    std::vector<uint8_t> noMarker = good;
    noMarker[0] = 0xFC;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 7 + 100);
    std::vector<uint8_t> oversized = good;
    // The file really holds the 65535 bytes it announces, so only the buffer's size can be the
    // reason for the refusal.
    oversized[5] = 0xFF;
    oversized[6] = 0xFF;
    oversized.resize(7 + 0xFFFF, 0x5A);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"nomark.img", noMarker},          {"trunc.img", truncated}, {"oversize.img", oversized},
        {"short.img", {0xFD, 0x00, 0x30}}, {"empty.img", {}},
    };
    for (const Case& c : cases) {
        writeHostFile(c.name, c.bytes);
        ImageBuffer buffer = windowBuffer();
        for (uint16_t& word : buffer.words()) {
            word = 0x1111;
        }
        const std::vector<uint16_t> before = buffer.words();
        EXPECT_FALSE(display.loadImageFile(std::string("C:\\tmp\\") + c.name, buffer)) << c.name;
        EXPECT_EQ(buffer.words(), before) << c.name;
    }

    ImageBuffer buffer = windowBuffer();
    EXPECT_FALSE(display.loadImageFile("C:\\tmp\\missing", buffer));
    writeHostFile("good.img", good);
    ImageBuffer small;  // the count is larger than this buffer
    small.resize(100);
    EXPECT_FALSE(display.loadImageFile("C:\\tmp\\good.img", small));
    // The same file loads once the buffer is big enough, which shows that the size caused the
    // refusal just above.
    ASSERT_TRUE(display.loadImageFile("C:\\tmp\\good.img", buffer));
    EXPECT_EQ(buffer.byteAt(0x8067), 0x5A);
    EXPECT_EQ(buffer.byteAt(0x8068), 0);  // past the count: untouched
}

}  // namespace
}  // namespace dovrin::test
