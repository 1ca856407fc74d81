// The byte-at-a-time capture and put, the direct row move and the span fill against
// straightforward pixel-at-a-time versions written here, on random screens and random
// rectangles (partly off the screen too), in every display mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "machine/display_device.h"
#include "machine/display_fixture.h"

namespace dovrin {
namespace {

// The screen as the references see it: the pixels, the size and whether the mode is planar.
struct Screen {
    std::vector<uint8_t> pixels;
    int width;
    int height;
    bool planar;

    bool onScreen(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    uint8_t& at(int64_t x, int64_t y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    uint8_t read(int64_t x, int64_t y) const {
        return onScreen(x, y) ? pixels[static_cast<std::size_t>(y * width + x)] : 0;
    }
};

Screen screenOf(const DisplayDevice& display) {
    return {display.pixels(), display.width(), display.height(),
            display.displayMode() != DisplayMode::Low256Colours};
}

// One pixel at a time: the header, then per row four planes of a bit a pixel (bit 7 the
// leftmost), or a byte a pixel in mode 13. Bytes after the image are left alone.
void referenceCapture(const Screen& screen, int left, int top, int widthPixels, int heightPixels,
                      std::vector<uint8_t>& bytes) {
    bytes[0] = static_cast<uint8_t>(widthPixels & 0xFF);
    bytes[1] = static_cast<uint8_t>(widthPixels >> 8);
    bytes[2] = static_cast<uint8_t>(heightPixels & 0xFF);
    bytes[3] = static_cast<uint8_t>(heightPixels >> 8);
    std::size_t at = 4;
    const int planeBytes = (widthPixels + 7) / 8;
    for (int line = 0; line < heightPixels; ++line) {
        if (!screen.planar) {
            for (int column = 0; column < widthPixels; ++column) {
                bytes[at++] = screen.read(left + column, top + line);
            }
            continue;
        }
        for (int plane = 0; plane < 4; ++plane) {
            for (int byte = 0; byte < planeBytes; ++byte) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int column = byte * 8 + bit;
                    if (column < widthPixels &&
                        ((screen.read(left + column, top + line) >> plane) & 1) != 0) {
                        bits = static_cast<uint8_t>(bits | (0x80 >> bit));
                    }
                }
                bytes[at++] = bits;
            }
        }
    }
}

void referencePut(Screen& screen, int x, int y, const std::vector<uint8_t>& bytes, PutMode mode) {
    const int widthPixels = bytes[0] | (bytes[1] << 8);
    const int heightPixels = bytes[2] | (bytes[3] << 8);
    const int planeBytes = (widthPixels + 7) / 8;
    const int rowBytes = screen.planar ? 4 * planeBytes : widthPixels;
    for (int line = 0; line < heightPixels; ++line) {
        for (int column = 0; column < widthPixels; ++column) {
            if (!screen.onScreen(int64_t{x} + column, int64_t{y} + line)) {
                continue;
            }
            const std::size_t row = 4 + static_cast<std::size_t>(line) * rowBytes;
            uint8_t value = 0;
            if (screen.planar) {
                for (int plane = 0; plane < 4; ++plane) {
                    const uint8_t bits = bytes[row + plane * planeBytes + column / 8];
                    value =
                        static_cast<uint8_t>(value | (((bits >> (7 - column % 8)) & 1) << plane));
                }
            } else {
                value = bytes[row + column];
            }
            uint8_t& pixel = screen.at(x + column, y + line);
            pixel = mode == PutMode::ExclusiveOr ? static_cast<uint8_t>(pixel ^ value) : value;
        }
    }
}

// The four-neighbour fill with a visited mark for every pixel, one pixel at a time.
void referenceFill(Screen& screen, int x, int y, uint8_t value, uint8_t border) {
    if (!screen.onScreen(x, y) || screen.at(x, y) == border) {
        return;
    }
    std::vector<bool> visited(screen.pixels.size(), false);
    std::vector<std::pair<int, int>> open{{x, y}};
    visited[static_cast<std::size_t>(y * screen.width + x)] = true;
    while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        screen.at(px, py) = value;
        const std::pair<int, int> neighbours[] = {
            {px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& [nx, ny] : neighbours) {
            if (!screen.onScreen(nx, ny)) {
                continue;
            }
            const auto k = static_cast<std::size_t>(ny * screen.width + nx);
            if (!visited[k] && screen.pixels[k] != border) {
                visited[k] = true;
                open.emplace_back(nx, ny);
            }
        }
    }
}

class DrawingEquivalence : public test::DisplayFixture, public ::testing::WithParamInterface<int> {
protected:
    DrawingEquivalence() {
        host.setEchoMessages(false);
        display.setDisplayMode(static_cast<DisplayMode>(GetParam()));
    }

    int colours() const { return display.displayMode() == DisplayMode::Low256Colours ? 256 : 16; }

    void randomScreen() {
        std::uniform_int_distribution<int> colour(0, colours() - 1);
        for (int y = 0; y < display.height(); ++y) {
            for (int x = 0; x < display.width(); ++x) {
                display.setPixel(x, y, colour(random));
            }
        }
    }

    // A screen of few colours where `border` pixels are scattered densely enough to cut the
    // screen into regions of many sizes, with a few boxes and lines across it.
    void patchyScreen(int border) {
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> other(0, 3);
        const int density = std::uniform_int_distribution<int>(20, 55)(random);
        for (int y = 0; y < display.height(); ++y) {
            for (int x = 0; x < display.width(); ++x) {
                display.setPixel(x, y, percent(random) < density ? border : other(random));
            }
        }
        std::uniform_int_distribution<int> column(-20, display.width() + 20);
        std::uniform_int_distribution<int> row(-20, display.height() + 20);
        for (int k = 0; k < 6; ++k) {
            display.drawBox(column(random), row(random), column(random), row(random), border);
            display.drawLine(column(random), row(random), column(random), row(random), border);
        }
    }

    // A corner anywhere from well off the left (top) to past the right (bottom) edge.
    int randomCorner(int extent, int side) {
        return std::uniform_int_distribution<int>(-extent - 8, side + 8)(random);
    }

    std::mt19937 random{static_cast<unsigned>(GetParam()) * 7919u + 1u};
};

TEST_P(DrawingEquivalence, CaptureMatchesThePixelAtATimeLayout) {
    ImageBuffer buffer;
    for (int round = 0; round < 60; ++round) {
        if (round % 20 == 0) {
            randomScreen();
        }
        const int widthPixels = std::uniform_int_distribution<int>(1, 330)(random);
        const int heightPixels = std::uniform_int_distribution<int>(1, 210)(random);
        const int left = randomCorner(widthPixels, display.width());
        const int top = randomCorner(heightPixels, display.height());
        buffer.resize(ImageBuffer::kRestoreElements);
        // Stale bytes after the image must stay as they were.
        for (uint16_t& word : buffer.words()) {
            word = static_cast<uint16_t>(random());
        }
        std::vector<uint8_t> expected(buffer.bytes(), buffer.bytes() + buffer.byteCapacity());
        if (display.imageBytes(widthPixels, heightPixels) > buffer.byteCapacity()) {
            continue;
        }
        referenceCapture(screenOf(display), left, top, widthPixels, heightPixels, expected);
        // Corners given in either order.
        ASSERT_TRUE(display.captureImage(left + widthPixels - 1, top, left, top + heightPixels - 1,
                                         buffer));
        const std::vector<uint8_t> actual(buffer.bytes(), buffer.bytes() + buffer.byteCapacity());
        ASSERT_EQ(actual, expected)
            << widthPixels << "x" << heightPixels << " at " << left << ", " << top;
    }
}

TEST_P(DrawingEquivalence, PutMatchesThePixelAtATimeReplaceAndExclusiveOr) {
    ImageBuffer buffer;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 80; ++round) {
        if (round % 20 == 0) {
            randomScreen();
        }
        const int widthPixels = std::uniform_int_distribution<int>(1, 330)(random);
        const int heightPixels = std::uniform_int_distribution<int>(1, 210)(random);
        if (display.imageBytes(widthPixels, heightPixels) > 2 * ImageBuffer::kRestoreElements) {
            continue;
        }
        // An image of random bytes, padding bits included, with a true header.
        buffer.resize(ImageBuffer::kRestoreElements);
        std::vector<uint8_t> image(buffer.byteCapacity());
        for (uint8_t& value : image) {
            value = static_cast<uint8_t>(byte(random));
        }
        image[0] = static_cast<uint8_t>(widthPixels & 0xFF);
        image[1] = static_cast<uint8_t>(widthPixels >> 8);
        image[2] = static_cast<uint8_t>(heightPixels & 0xFF);
        image[3] = static_cast<uint8_t>(heightPixels >> 8);
        std::copy(image.begin(), image.end(), buffer.bytes());

        const int x = randomCorner(widthPixels, display.width());
        const int y = randomCorner(heightPixels, display.height());
        const PutMode mode = round % 2 == 0 ? PutMode::Replace : PutMode::ExclusiveOr;
        Screen expected = screenOf(display);
        referencePut(expected, x, y, image, mode);
        const uint64_t serial = display.frameSerial();
        ASSERT_TRUE(display.putImage(x, y, buffer, mode));
        ASSERT_EQ(display.pixels(), expected.pixels)
            << widthPixels << "x" << heightPixels << " at " << x << ", " << y
            << (mode == PutMode::ExclusiveOr ? " exclusive-or" : " replace");
        EXPECT_GT(display.frameSerial(), serial);
    }
}

TEST_P(DrawingEquivalence, ExclusiveOrOfAnImageWithItselfAndTwiceOverTheScreen) {
    randomScreen();
    const std::vector<uint8_t> before = display.pixels();
    ImageBuffer buffer;
    buffer.resize(ImageBuffer::kWindowElements);
    // Partly off the right and bottom edges: only the visible part is combined.
    const int left = display.width() - 100;
    const int top = display.height() - 60;
    ASSERT_TRUE(display.captureImage(left, top, left + 149, top + 89, buffer));
    // Once over itself: black where visible; a second time: back as it was.
    ASSERT_TRUE(display.putImage(left, top, buffer, PutMode::ExclusiveOr));
    for (int y = top; y < display.height(); ++y) {
        for (int x = left; x < display.width(); ++x) {
            ASSERT_EQ(display.getPixel(x, y), 0) << x << ", " << y;
        }
    }
    ASSERT_TRUE(display.putImage(left, top, buffer, PutMode::ExclusiveOr));
    EXPECT_EQ(display.pixels(), before);
}

// The row move against a capture and a put through an unlimited buffer, and against the
// same capture and put made in bands of rows from the top down, as the print scroll made it.
TEST_P(DrawingEquivalence, MoveMatchesCaptureAndPutWholeAndInBands) {
    for (int round = 0; round < 40; ++round) {
        randomScreen();
        const int widthPixels = std::uniform_int_distribution<int>(1, display.width() + 20)(random);
        const int heightPixels =
            std::uniform_int_distribution<int>(1, display.height() + 20)(random);
        const int left = randomCorner(widthPixels, display.width());
        const int top = randomCorner(heightPixels, display.height());
        // Overlapping moves up, down and sideways, and some far away.
        const int shift = round % 4 == 3 ? 200 : 12;
        const int x = left + std::uniform_int_distribution<int>(-shift, shift)(random);
        const int y = top + std::uniform_int_distribution<int>(-shift, shift)(random);

        Screen expected = screenOf(display);
        const std::size_t bytes = display.imageBytes(widthPixels, heightPixels);
        std::vector<uint8_t> image(bytes);
        referenceCapture(expected, left, top, widthPixels, heightPixels, image);
        referencePut(expected, x, y, image, PutMode::Replace);

        const uint64_t serial = display.frameSerial();
        display.moveImage(left + widthPixels - 1, top + heightPixels - 1, left, top, x, y);
        ASSERT_EQ(display.pixels(), expected.pixels)
            << widthPixels << "x" << heightPixels << " at " << left << ", " << top << " to " << x
            << ", " << y;
        EXPECT_GT(display.frameSerial(), serial);
    }

    // Bands: the text area moves up by 9 rows, a band of rows at a time.
    for (const int band : {1, 7, 50}) {
        randomScreen();
        const int left = 3;
        const int right = display.width() - 5;
        const int sourceTop = 34;
        const int sourceBottom = display.height() - 5;
        const int widthPixels = right - left + 1;
        Screen expected = screenOf(display);
        for (int row = sourceTop; row <= sourceBottom; row += band) {
            const int rows = std::min(band, sourceBottom - row + 1);
            std::vector<uint8_t> image(display.imageBytes(widthPixels, rows));
            referenceCapture(expected, left, row, widthPixels, rows, image);
            referencePut(expected, left, row - 9, image, PutMode::Replace);
        }
        display.moveImage(left, sourceTop, right, sourceBottom, left, sourceTop - 9);
        ASSERT_EQ(display.pixels(), expected.pixels) << "bands of " << band;
    }
}

TEST_P(DrawingEquivalence, SpanFillMatchesTheFourNeighbourFill) {
    for (int round = 0; round < 24; ++round) {
        const int border = std::uniform_int_distribution<int>(0, 3)(random);
        patchyScreen(border);
        // The fill colour equals the border (as "circle" fills) or differs from it, also
        // when it is a colour already on the screen.
        const int value = round % 3 == 0 ? border : (border + 1 + round % 3) % 4;
        const int x = std::uniform_int_distribution<int>(-2, display.width() + 1)(random);
        const int y = std::uniform_int_distribution<int>(-2, display.height() + 1)(random);
        Screen expected = screenOf(display);
        referenceFill(expected, x, y, static_cast<uint8_t>(value), static_cast<uint8_t>(border));
        display.floodFill(x, y, value, border);
        ASSERT_EQ(display.pixels(), expected.pixels)
            << "from " << x << ", " << y << " colour " << value << " border " << border;
    }
}

TEST_P(DrawingEquivalence, SpanFillOfTheWholeScreenAndOfShapes) {
    // An empty screen, a filled circle and a ring, each against the reference.
    display.clearScreen();
    Screen expected = screenOf(display);
    referenceFill(expected, 5, 5, 3, 3);
    display.floodFill(5, 5, 3, 3);
    ASSERT_EQ(display.pixels(), expected.pixels);

    for (const int radius : {0, 1, 5, 60}) {
        display.drawCircle(display.width() / 2, display.height() / 2, radius, 9);
        display.drawCircle(display.width() / 2, display.height() / 2, radius / 2, 9);
        expected = screenOf(display);
        referenceFill(expected, display.width() / 2, display.height() / 2 + radius * 3 / 4, 12, 9);
        display.floodFill(display.width() / 2, display.height() / 2 + radius * 3 / 4, 12, 9);
        ASSERT_EQ(display.pixels(), expected.pixels) << "radius " << radius;
    }

    // A serpentine of walls open at alternate ends, across rows and then across columns, so
    // that the runs turn back towards the rows they came from; filled in the border's colour
    // and in another one that is already on the screen.
    for (const bool acrossRows : {true, false}) {
        for (const int value : {9, 4}) {
            display.clearScreen();
            display.fillBox(0, 0, display.width() / 3, display.height() / 3, 4);
            const int across = acrossRows ? display.height() : display.width();
            const int along = acrossRows ? display.width() : display.height();
            for (int wall = 3; wall < across; wall += 4) {
                const int from = (wall / 4) % 2 == 0 ? 0 : 5;
                const int to = along - 1 - ((wall / 4) % 2 == 0 ? 5 : 0);
                if (acrossRows) {
                    display.fillBox(from, wall, to, wall, 9);
                } else {
                    display.fillBox(wall, from, wall, to, 9);
                }
            }
            expected = screenOf(display);
            referenceFill(expected, 1, 1, static_cast<uint8_t>(value), 9);
            display.floodFill(1, 1, value, 9);
            ASSERT_EQ(display.pixels(), expected.pixels)
                << (acrossRows ? "rows" : "columns") << " colour " << value;
        }
    }
}

// Glyph rows and image rows against setPixel of each pixel, partly off every edge, with
// colour numbers beyond the mode's range.
TEST_P(DrawingEquivalence, RowsMatchSetPixelOfEachPixel) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        if (round % 50 == 0) {
            randomScreen();
        }
        const int x = std::uniform_int_distribution<int>(-12, display.width() + 4)(random);
        const int y = std::uniform_int_distribution<int>(-2, display.height() + 1)(random);
        const int colour = std::uniform_int_distribution<int>(-300, 300)(random);
        const auto bits = static_cast<uint8_t>(byte(random));
        std::vector<uint8_t> row(static_cast<std::size_t>(
            std::uniform_int_distribution<int>(0, display.width() + 30)(random)));
        for (uint8_t& value : row) {
            value = static_cast<uint8_t>(byte(random));
        }
        const int rowX = std::uniform_int_distribution<int>(-static_cast<int>(row.size()) - 5,
                                                            display.width() + 5)(random);

        Screen expected = screenOf(display);
        const auto plot = [&expected](int64_t px, int64_t py, int value) {
            if (expected.onScreen(px, py)) {
                expected.at(px, py) = static_cast<uint8_t>(value & (expected.planar ? 0x0F : 0xFF));
            }
        };
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits & (0x80 >> bit)) != 0) {
                plot(int64_t{x} + bit, y, colour);
            }
        }
        for (std::size_t column = 0; column < row.size(); ++column) {
            plot(rowX + static_cast<int64_t>(column), y, row[column]);
        }
        display.drawBitRow(x, y, bits, colour);
        display.drawPixelRow(rowX, y, row);
        ASSERT_EQ(display.pixels(), expected.pixels)
            << "bits " << int{bits} << " at " << x << ", " << y << "; " << row.size()
            << " pixels at " << rowX;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DrawingEquivalence, ::testing::Values(0, 7, 12, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Mode" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace dovrin
