// The GIF encoder, read back with the GIF library's decoder and composited frame by frame as a
// viewer shows them: each frame's time (none under 2 hundredths, the total kept exact), its
// rectangle and see-through pixels, its colours, and LZW codes any decoder reads.
#include "host/common/gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace dovrin {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 40;

GifEncoder::Palette rampPalette() {
    GifEncoder::Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63),
                      static_cast<uint8_t>(63 - (i & 63))};
    }
    return palette;
}

uint32_t rgbOf(const GifEncoder::Palette& palette, uint8_t index) {
    const auto scale = [](uint8_t c) { return static_cast<uint32_t>((c & 63) * 255 / 63); };
    const auto& entry = palette[index];
    return scale(entry[0]) << 16 | scale(entry[1]) << 8 | scale(entry[2]);
}

// A picture told apart by its number: a block of colour `id` on a background of colour 1.
std::vector<uint8_t> picture(int id) {
    std::vector<uint8_t> pixels(kWidth * kHeight, 1);
    for (int y = 10; y < 20; ++y) {
        for (int x = 4 * (id % 8); x < 4 * (id % 8) + 12; ++x) {
            pixels[static_cast<std::size_t>(y * kWidth + x)] = static_cast<uint8_t>(id);
        }
    }
    return pixels;
}

struct Frame {
    int delay = 0;
    std::vector<uint32_t> rgb;  // the whole picture a viewer shows while the frame is on
    int left = 0, top = 0, width = 0, height = 0;
    bool transparent = false;
    bool localTable = false;
};

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;
    int total() const {
        return std::accumulate(frames.begin(), frames.end(), 0,
                               [](int sum, const Frame& f) { return sum + f.delay; });
    }
    std::vector<int> delays() const {
        std::vector<int> delays;
        for (const Frame& frame : frames) {
            delays.push_back(frame.delay);
        }
        return delays;
    }
};

struct Reader {
    const std::vector<uint8_t>* bytes;
    std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(count), reader->bytes->size() - reader->at);
    std::memcpy(into, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// Decodes and composites every frame; a decoder error fails the test.
Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded decoded;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size())),
              "GIF89a");
    EXPECT_EQ(bytes.empty() ? 0 : bytes.back(), ';') << "the trailer";
    Reader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (gif == nullptr) {
        return decoded;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    std::vector<uint32_t> canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        EXPECT_LE(desc.Left + desc.Width, gif->SWidth);
        EXPECT_LE(desc.Top + desc.Height, gif->SHeight);
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor) {
                    continue;
                }
                EXPECT_LT(index, map->ColorCount);
                const GifColorType colour = map->Colors[index];
                canvas[static_cast<std::size_t>((desc.Top + y) * gif->SWidth + desc.Left + x)] =
                    static_cast<uint32_t>(colour.Red << 16 | colour.Green << 8 | colour.Blue);
            }
        }
        decoded.frames.push_back(
            Frame{control.DelayTime, canvas, desc.Left, desc.Top, desc.Width, desc.Height,
                  control.TransparentColor != NO_TRANSPARENT_COLOR, desc.ColorMap != nullptr});
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

std::vector<uint32_t> rgbPicture(const std::vector<uint8_t>& pixels,
                                 const GifEncoder::Palette& palette) {
    std::vector<uint32_t> rgb;
    for (uint8_t pixel : pixels) {
        rgb.push_back(rgbOf(palette, pixel));
    }
    return rgb;
}

// Records pictures by number at their times, and the end; the whole file.
struct Shown {
    double seconds;
    int id;
};
std::vector<uint8_t> record(const std::vector<Shown>& shown, double end,
                            const GifEncoder::Palette& palette = rampPalette()) {
    GifEncoder encoder(kWidth, kHeight);
    std::vector<uint8_t> bytes;
    for (const Shown& picture_ : shown) {
        encoder.show(picture(picture_.id).data(), palette, picture_.seconds);
        bytes.insert(bytes.end(), encoder.output().begin(), encoder.output().end());
        encoder.clearOutput();
    }
    encoder.finish(end);
    bytes.insert(bytes.end(), encoder.output().begin(), encoder.output().end());
    EXPECT_EQ(encoder.writtenHundredths(), decode(bytes).total());
    return bytes;
}

TEST(GifEncoder, FramesKeepTheirTimeWithNoneUnderTwoHundredths) {
    struct Case {
        const char* name;
        std::vector<Shown> shown;
        double end;
        std::vector<int> delays;
        std::vector<int> pictures;  // what each frame shows
    };
    const std::vector<Case> cases = {
        {"each as long as it showed", {{0, 2}, {0.25, 3}, {0.5, 4}}, 1.0, {25, 25, 50}, {2, 3, 4}},
        {"one replaced within 2 hundredths gives its time to the next",
         {{0, 2}, {0.011, 3}, {0.02, 4}, {0.05, 5}},
         0.1,
         {2, 3, 5},
         {3, 4, 5}},
        {"the same picture again changes nothing",
         {{0, 2}, {0.1, 2}, {0.2, 3}},
         0.3,
         {20, 10},
         {2, 3}},
        {"a time before the last counts as the last",
         {{0, 2}, {0.5, 3}, {0.3, 4}},
         1.0,
         {50, 50},
         {2, 4}},
        {"a last picture of one hundredth takes one from the frame before",
         {{0, 2}, {0.29, 3}},
         0.3,
         {28, 2},
         {2, 3}},
        {"a last picture that never showed is left out", {{0, 2}, {0.3, 3}}, 0.3, {30}, {2}},
        {"a recording of no time still has its picture", {{0, 2}}, 0, {2}, {2}},
        {"a frame longer than the field goes on unchanged", {{0, 2}}, 700, {65535, 4465}, {2, 2}},
        {"and never leaves a short remainder", {{0, 2}}, 655.36, {65533, 3}, {2, 2}},
    };
    const GifEncoder::Palette palette = rampPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decode(record(c.shown, c.end));
        EXPECT_EQ(decoded.delays(), c.delays);
        ASSERT_EQ(decoded.frames.size(), c.pictures.size());
        for (std::size_t i = 0; i < c.pictures.size(); ++i) {
            EXPECT_EQ(decoded.frames[i].rgb, rgbPicture(picture(c.pictures[i]), palette))
                << "frame " << i;
        }
    }
}

// Pictures at the display's 60 or 70 Hz and at random moments: every frame is at least 2
// hundredths, the delays add up to the recording's length (one more at most, when the last
// picture showed for one after a frame of two), and each frame shows the last picture offered
// before its end.
TEST(GifEncoder, PicturesFasterThanTheFormatKeepTheRecordingsLength) {
    std::mt19937 random(7);
    const GifEncoder::Palette palette = rampPalette();
    for (const double step : {1.0 / 60, 1.0 / 70, 0.0}) {
        SCOPED_TRACE(step);
        std::vector<Shown> shown;
        double at = 0;
        for (int i = 0; i < 150; ++i) {
            shown.push_back({at, 2 + i % 5});
            at += step > 0 ? step : std::uniform_real_distribution<double>(0, 0.05)(random);
        }
        const double end = at;
        const Decoded decoded = decode(record(shown, end));
        const long long length = std::llround(end * 100);
        EXPECT_GE(decoded.total(), length);
        EXPECT_LE(decoded.total(), length + 1);
        long long frameEnd = 0;
        for (const Frame& frame : decoded.frames) {
            EXPECT_GE(frame.delay, 2);
            frameEnd += frame.delay;
            // The last picture offered before the frame ends.
            int id = shown.front().id;
            for (const Shown& s : shown) {
                if (std::llround(s.seconds * 100) < std::min(frameEnd, length)) {
                    id = s.id;
                }
            }
            EXPECT_EQ(frame.rgb, rgbPicture(picture(id), palette)) << "up to " << frameEnd;
        }
    }
}

TEST(GifEncoder, AFrameHoldsOnlyTheRectangleThatChanged) {
    const GifEncoder::Palette palette = rampPalette();
    GifEncoder encoder(kWidth, kHeight);
    // A busy background, costly to code again where it stays.
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>((i * 7 + i / 13) % 16);
    }
    encoder.show(pixels.data(), palette, 0);
    // Two pixels far apart: a rectangle from one to the other, see-through between them.
    pixels[5 * kWidth + 3] = 20;
    pixels[30 * kWidth + 50] = 21;
    encoder.show(pixels.data(), palette, 0.1);
    const std::vector<uint8_t> twoPixels = pixels;
    // A solid block: all of its rectangle changed, nothing to see through.
    for (int y = 20; y < 24; ++y) {
        for (int x = 10; x < 16; ++x) {
            pixels[static_cast<std::size_t>(y * kWidth + x)] = 30;
        }
    }
    encoder.show(pixels.data(), palette, 0.2);
    // Another index of the same colour shows no change: a frame of one see-through pixel.
    GifEncoder::Palette twin = palette;
    twin[200] = twin[30];
    std::vector<uint8_t> renamed = pixels;
    std::replace(renamed.begin(), renamed.end(), uint8_t{30}, uint8_t{200});
    encoder.show(renamed.data(), twin, 0.3);
    encoder.finish(0.4);
    const Decoded decoded = decode(encoder.output());
    ASSERT_EQ(decoded.frames.size(), 4u);
    const Frame& whole = decoded.frames[0];
    EXPECT_EQ((std::vector<int>{whole.left, whole.top, whole.width, whole.height}),
              (std::vector<int>{0, 0, kWidth, kHeight}));
    EXPECT_FALSE(whole.transparent);
    const Frame& two = decoded.frames[1];
    EXPECT_EQ((std::vector<int>{two.left, two.top, two.width, two.height}),
              (std::vector<int>{3, 5, 48, 26}));
    EXPECT_TRUE(two.transparent);
    EXPECT_EQ(two.rgb, rgbPicture(twoPixels, palette));
    const Frame& block = decoded.frames[2];
    EXPECT_EQ((std::vector<int>{block.left, block.top, block.width, block.height}),
              (std::vector<int>{10, 20, 6, 4}));
    EXPECT_FALSE(block.transparent);
    EXPECT_EQ(block.rgb, rgbPicture(pixels, palette));
    const Frame& none = decoded.frames[3];
    EXPECT_EQ(none.width * none.height, 1);
    EXPECT_TRUE(none.transparent);
    EXPECT_EQ(none.rgb, block.rgb);
}

TEST(GifEncoder, NewColoursComeInAFramesOwnTableMaskedToSixBits) {
    GifEncoder::Palette palette = rampPalette();
    GifEncoder encoder(kWidth, kHeight);
    const std::vector<uint8_t> pixels = picture(3);
    encoder.show(pixels.data(), palette, 0);
    // Colours the picture does not use change nothing it shows.
    palette[100] = {1, 2, 3};
    encoder.show(pixels.data(), palette, 0.1);
    // A colour it uses: every pixel of that colour changes, through a table of the frame's own.
    palette[3] = {0x40 | 63, 0x80, 21};  // the bits above the sixth are not the colour's
    encoder.show(pixels.data(), palette, 0.2);
    encoder.finish(0.3);
    const Decoded decoded = decode(encoder.output());
    ASSERT_EQ(decoded.frames.size(), 3u);
    EXPECT_FALSE(decoded.frames[1].localTable);
    EXPECT_EQ(decoded.frames[1].width, 1);
    const Frame& recoloured = decoded.frames[2];
    EXPECT_TRUE(recoloured.localTable);
    EXPECT_EQ(
        (std::vector<int>{recoloured.left, recoloured.top, recoloured.width, recoloured.height}),
        (std::vector<int>{12, 10, 12, 10}));
    EXPECT_EQ(recoloured.rgb[15 * kWidth + 15], 0xFF0055u);
    EXPECT_EQ(recoloured.rgb, rgbPicture(pixels, palette));
}

// Noise in all 256 colours fills the code table many times over (codes of 12 bits, then a
// clear); noise in 4 colours starts at the narrowest codes. Both decode to the pictures.
TEST(GifEncoder, LzwCodesDecodeForEveryWidth) {
    std::mt19937 random(11);
    const GifEncoder::Palette palette = rampPalette();
    for (const int colours : {256, 4, 2, 17}) {
        SCOPED_TRACE(colours);
        GifEncoder encoder(640, 480);
        std::vector<std::vector<uint8_t>> pictures;
        for (int n = 0; n < 3; ++n) {
            std::vector<uint8_t> pixels(640 * 480);
            for (uint8_t& pixel : pixels) {
                pixel = static_cast<uint8_t>(random() % static_cast<unsigned>(colours));
            }
            // Long runs as well, for codes of long strings.
            std::fill(pixels.begin() + 1000 * (n + 1), pixels.begin() + 60000 * (n + 1),
                      uint8_t{1});
            encoder.show(pixels.data(), palette, n * 0.5);
            pictures.push_back(pixels);
        }
        encoder.finish(1.5);
        const Decoded decoded = decode(encoder.output());
        ASSERT_EQ(decoded.frames.size(), pictures.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(decoded.frames[i].rgb, rgbPicture(pictures[i], palette)) << i;
        }
    }
}

}  // namespace
}  // namespace dovrin
