// The message in the bars beside the picture: below it when there is a bar a line high, else
// in a wide enough left bar from its foot up, wrapped, never over the picture.
#include "host/sdl/message_bar.h"

#include <gtest/gtest.h>

#include <bitset>

#include "machine/font.h"

namespace dovrin {
namespace {

const std::string kMessage = "BOOT.BAS:3: variable not dimmed (b%)";  // 36 characters

TEST(MessageBarTest, TheMessageGoesBelowThePictureOrIntoTheLeftBar) {
    struct Case {
        int outputWidth;
        int outputHeight;
        std::optional<BarText> expected;
    };
    const Case cases[] = {
        {640, 480, std::nullopt},  // no bars at all
        {660, 480, std::nullopt},  // side bars of 10 pixels
        {640, 492, std::nullopt},  // a bar of 6 pixels below: less than a line
        // 1280x1024: the picture 1280x960 at y 32, a bar of 32 below; the text at scale 2.
        {1280, 1024, BarText{8, 1000, 2, {kMessage}}},
        // 1920x1080: the picture 1440x1080 at x 240; 29 characters a line in the left bar.
        {1920, 1080, BarText{4, 1056, 1, {kMessage.substr(0, 29), kMessage.substr(29)}}},
        // 160 pixels of left bar hold 19 characters a line.
        {1120, 600, BarText{4, 576, 1, {kMessage.substr(0, 19), kMessage.substr(19)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputWidth) + "x" + std::to_string(c.outputHeight));
        const ViewRect view = letterboxRect(c.outputWidth, c.outputHeight);
        const std::optional<BarText> text =
            layMessageInBars(kMessage, c.outputWidth, c.outputHeight, view);
        ASSERT_EQ(text.has_value(), c.expected.has_value());
        if (!text) {
            continue;
        }
        EXPECT_EQ(text->x, c.expected->x);
        EXPECT_EQ(text->y, c.expected->y);
        EXPECT_EQ(text->scale, c.expected->scale);
        EXPECT_EQ(text->lines, c.expected->lines);
        // Every pixel lies outside the picture and inside the output.
        forEachBarTextPixel(*text, [&](int x, int y, int size) {
            const bool inPicture = x + size > view.x && x < view.x + view.width &&
                                   y + size > view.y && y < view.y + view.height;
            ASSERT_FALSE(inPicture) << x << "," << y;
            ASSERT_TRUE(x >= 0 && y >= 0 && x + size <= c.outputWidth && y + size <= c.outputHeight)
                << x << "," << y;
        });
    }
    EXPECT_FALSE(layMessageInBars("", 1280, 1024, letterboxRect(1280, 1024)));
}

TEST(MessageBarTest, LinesBeyondTheBarAreLeftOutAndGlyphsDrawnInTheRomFont) {
    const ViewRect view = letterboxRect(1920, 1080);
    const std::optional<BarText> text = layMessageInBars(std::string(5000, 'x'), 1920, 1080, view);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->lines.size(), (1080u - 4) / 10);
    EXPECT_GE(text->y, 0);

    const BarText letter{100, 50, 3, {"A"}};
    std::size_t pixels = 0;
    forEachBarTextPixel(letter, [&](int x, int y, int size) {
        EXPECT_EQ(size, 3);
        EXPECT_EQ((x - 100) % 3, 0);
        EXPECT_TRUE(y >= 50 && y < 50 + 24);
        ++pixels;
    });
    std::size_t expected = 0;
    for (int row = 0; row < 8; ++row) {
        expected += std::bitset<8>(romFontRow('A', row)).count();
    }
    EXPECT_EQ(pixels, expected);
    EXPECT_GT(pixels, 0u);
}

}  // namespace
}  // namespace dovrin
