// Screenshot names and GIF recordings: each frame kept for as long as it showed, frames of
// another mode scaled to the recording's size, the pointer drawn in.
#include "host/sdl/picture_files.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace dovrin {
namespace {

FrameCopy solidFrame(int width, int height, uint8_t colour) {
    FrameCopy frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
        // Palette parts run from 0 to 63. Red and blue add up to 63 here, so no entry but 0 is
        // black and, with green at 0, none but 15 is white; the pointer's colours thus have one
        // exact match each.
        frame.palette[i] = {static_cast<uint8_t>(i & 63), 0, static_cast<uint8_t>(63 - (i & 63))};
    }
    frame.palette[0] = {0, 0, 0};
    frame.palette[15] = {63, 63, 63};
    return frame;
}

TEST(PictureFilesTest, ScreenshotNamesCarryTheTimeAndNeverOverwrite) {
    test::TempFolder folder;
    std::tm time{};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 24;
    time.tm_hour = 3;
    time.tm_min = 15;
    time.tm_sec = 2;
    EXPECT_EQ(timestampedName(folder.path(), time, ".png").filename(),
              "dovrin-20261224-031502.png");
    // With the plain name and "-2" both taken, the search has to go on to "-3".
    folder.writeFile("dovrin-20261224-031502.png", "x");
    folder.writeFile("dovrin-20261224-031502-2.png", "x");
    EXPECT_EQ(timestampedName(folder.path(), time, ".png").filename(),
              "dovrin-20261224-031502-3.png");
}

TEST(PictureFilesTest, ARecordingKeepsEachFrameForAsLongAsItShowed) {
    test::TempFolder folder;
    const std::filesystem::path path = folder.path() / "r.gif";
    GifRecording recording;
    FrameCopy first = solidFrame(64, 48, 1);
    first.pointerVisible = true;
    first.pointerX = 10;
    first.pointerY = 5;
    // The first frame sets the recording's size, 64x48, and its time is the zero point of the
    // delays.
    ASSERT_TRUE(recording.start(path, first, 100.0));
    recording.addFrame(solidFrame(64, 48, 2), 100.252);
    recording.addFrame(solidFrame(64, 48, 3), 100.254);  // replaced within its hundredth
    recording.addFrame(solidFrame(32, 20, 4), 100.5);    // another mode
    ASSERT_TRUE(recording.finish(101.0));
    EXPECT_FALSE(recording.active());

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // DGifSlurp reads the whole file; the image count, pixels and extensions checked below are
    // filled in only by it.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 64);
    EXPECT_EQ(gif->SHeight, 48);
    ASSERT_EQ(gif->ImageCount, 3);
    std::vector<int> delays;
    std::vector<int> colours;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        delays.push_back(control.DelayTime);
        // The bottom right pixel, (63, 47), lies far from the pointer at (10, 5). For the 32x20
        // frame it holds colour 4 only if the picture was scaled to the full size.
        colours.push_back(gif->SavedImages[i].RasterBits[64 * 47 + 63]);
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.Width, 64);
    }
    // In hundredths after the start the frames come at 0, 25, 25 and 50, and the end at 100.
    // Colour 2 therefore has no time of its own and is dropped, and the remaining delays add up to
    // the full second.
    EXPECT_EQ(delays, (std::vector<int>{25, 25, 50}));
    EXPECT_EQ(colours, (std::vector<int>{1, 3, 4}));
    // The pointer's outline at its hot spot, its fill inside, in the nearest palette entries.
    const GifByteType* firstPixels = gif->SavedImages[0].RasterBits;
    // The first frame's colours are the file's own table.
    const ColorMapObject* map = gif->SavedImages[0].ImageDesc.ColorMap != nullptr
                                    ? gif->SavedImages[0].ImageDesc.ColorMap
                                    : gif->SColorMap;
    ASSERT_NE(map, nullptr);
    // Pixels are stored row by row, so this is (10, 5), the hot spot; the next is (11, 7). The
    // colours are looked up in the table because the palette index chosen does not matter.
    const GifColorType outline = map->Colors[firstPixels[5 * 64 + 10]];
    const GifColorType fill = map->Colors[firstPixels[7 * 64 + 11]];
    EXPECT_EQ(outline.Red + outline.Green + outline.Blue, 0) << "black";
    // A palette part of 63 becomes 255 in the file, so white stays full white.
    EXPECT_EQ(fill.Red + fill.Green + fill.Blue, 3 * 255) << "white";
    // Closing frees the images and colour tables, so firstPixels and map must not be used after
    // this.
    DGifCloseFile(gif, &error);
}

TEST(PictureFilesTest, RecordingsAndScreenshotsGetTheSameSharedMode) {
    test::TempFolder folder;
    // The mask belongs to the whole process. Fixing it at 022 makes the expected mode 0666 without
    // 022, that is 0644, whatever the caller's mask was.
    const mode_t oldMask = ::umask(022);
    GifRecording recording;
    const bool started = recording.start(folder.path() / "r.gif", solidFrame(8, 8, 1), 0);
    // Results are kept in variables and asserted after the mask is restored; a failing ASSERT
    // returns at once and would leave the changed mask to later tests.
    const bool finished = started && recording.finish(1);
    const std::vector<uint32_t> rgb(8 * 8, 0);
    const bool shot = writePicturePng(folder.path() / "s.png", rgb, 8, 8);
    ::umask(oldMask);
    ASSERT_TRUE(finished && shot);
    const auto mode = [&](const char* name) {
        // Zeroed first, so a file that cannot be found gives mode 0 and fails the comparison.
        struct stat status {};
        ::stat((folder.path() / name).c_str(), &status);
        return status.st_mode & 0777;
    };
    EXPECT_EQ(mode("r.gif"), 0644u);
    EXPECT_EQ(mode("s.png"), 0644u);
}

TEST(PictureFilesTest, ARecordingThatCannotBeCreatedSaysWhy) {
    GifRecording recording;
    // The parent folder does not exist, so the file cannot be created; a failed start must leave a
    // reason and no active recording.
    EXPECT_FALSE(recording.start("/no-such-folder/r.gif", solidFrame(8, 8, 0), 0));
    EXPECT_FALSE(recording.error().empty());
    EXPECT_FALSE(recording.active());
}

}  // namespace
}  // namespace dovrin
