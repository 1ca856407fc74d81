// The whole 640x480 screen in six overlapping chunk files, for the operations that take the
// screen over for a while and must give it back exactly.
#include <array>

#include "machine/machine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

struct ScreenChunk {
    const char* fileName;  // below currentPath
    int x1, y1, x2, y2;    // corners included
};

// Column 319 and rows 199 and 398 belong to two chunks each; each chunk fits one
// 16484-element buffer in the 16-colour mode.
constexpr std::array<ScreenChunk, 6> kChunks{{
    {"\\tmp\\scr1.tmp", 0, 0, 319, 199},
    {"\\tmp\\scr2.tmp", 319, 0, 639, 199},
    {"\\tmp\\scr3.tmp", 0, 199, 319, 398},
    {"\\tmp\\scr4.tmp", 319, 199, 639, 398},
    {"\\tmp\\scr5.tmp", 0, 398, 319, 479},
    {"\\tmp\\scr6.tmp", 319, 398, 639, 479},
}};

// The largest chunk, 321 x 200 pixels, sizes the buffers.
constexpr int kChunkWidth = 321;
constexpr int kChunkHeight = 200;

}  // namespace

// In the smaller modes (7, 13) parts of the chunks lie off the screen: their capture reads
// colour 0 there and their put skips them, so the chunks on the screen still come back.
bool WindowManager::saveWholeScreen() {
    DisplayDevice& display = machine_.display;
    frontBuffer.resize(bufferElements(ImageBuffer::kWindowElements, kChunkWidth, kChunkHeight));
    bool saved = true;
    for (const ScreenChunk& chunk : kChunks) {
        const std::string path = machine_.dos.currentPath() + chunk.fileName;
        if (!display.captureImage(chunk.x1, chunk.y1, chunk.x2, chunk.y2, frontBuffer) ||
            !display.saveImageFile(path, frontBuffer)) {
            reportFileError("write", path, "that part of the screen is not saved");
            saved = false;
        }
    }
    frontBuffer.resize(1);
    return saved;
}

bool WindowManager::restoreWholeScreen() {
    DisplayDevice& display = machine_.display;
    machine_.dos.closeAllFiles();
    const std::size_t elements =
        bufferElements(ImageBuffer::kRestoreElements, kChunkWidth, kChunkHeight);
    backBuffer.resize(elements);
    bool restored = true;
    for (std::size_t index = 0; index < kChunks.size(); ++index) {
        const ScreenChunk& chunk = kChunks[index];
        const std::string path = machine_.dos.currentPath() + chunk.fileName;
        // A chunk that cannot be read is skipped, so the rest of the screen still comes back.
        if (!display.loadImageFile(path, backBuffer) ||
            !display.putImage(chunk.x1, chunk.y1, backBuffer, PutMode::Replace)) {
            reportFileError("read", path, "that part of the screen is not restored");
            restored = false;
        }
        // A fresh, zeroed buffer for every chunk.
        backBuffer.resize(1);
        if (index + 1 < kChunks.size()) {
            backBuffer.resize(elements);
        }
    }
    return restored;
}

}  // namespace dovrin
