// The VGA display: a framebuffer of palette indices for modes 0 (text 80x25), 7 (320x200,
// 16 colours), 12 (640x480, 16 colours) and 13 (320x200, 256 colours), the drawing
// primitives, rectangle capture and put, memory-image files, text output and the retrace.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/image_buffer.h"

namespace dovrin {

class Clock;
class DosServices;

enum class PutMode { Replace, ExclusiveOr };
enum class LineEnd { Yes, No };

struct TextCursorShape {
    bool visible = true;
    int firstScanLine = 6;
    int lastScanLine = 7;
};

class DisplayDevice {
public:
    DisplayDevice(Clock& clock, DosServices& dos);

    // Clears the screen to colour 0, puts the text cursor at row 1, column 1 and resets the
    // palette to the default. Unknown modes are refused (returns false, nothing changes).
    bool setDisplayMode(int mode);
    int displayMode() const { return mode_; }
    int width() const { return width_; }    // pixels (mode 0: 640, its cells drawn 8x16)
    int height() const { return height_; }  // pixels (mode 0: 400)
    int textRows() const { return textRows_; }
    int textColumns() const { return textColumns_; }

    // Whole screen colour 0, text cursor to row 1, column 1.
    void clearScreen();

    // Off-screen points are ignored; fractional coordinates round to the nearest pixel,
    // halves to even.
    void setPixel(double x, double y, int colour);
    // 0 for an off-screen point.
    int getPixel(int x, int y) const;

    // All of these clip to the screen and accept any coordinates.
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void drawCircle(int centreX, int centreY, int radius, int colour);
    // Fills outward from (x, y) up to pixels of the given border colour.
    void floodFill(int x, int y, int colour, int borderColour);

    // Captures the rectangle (corners included, in any order) into the buffer in the packed
    // layout; off-screen pixels read 0. False, and the buffer untouched, when the image
    // does not fit the buffer.
    bool captureImage(int x1, int y1, int x2, int y2, ImageBuffer& buffer);
    // Puts a captured image with its top-left corner at (x, y); off-screen pixels are not
    // written. False when the buffer's header claims more than the buffer holds.
    bool putImage(int x, int y, const ImageBuffer& buffer, PutMode mode);
    // Bytes an image of w x h pixels takes in the current mode, header included.
    std::size_t imageBytes(int widthPixels, int heightPixels) const;

    // The memory-image file: 0xFD, segment and offset words, byte count, the bytes. Save
    // writes the whole buffer. Load is refused (false, buffer untouched past its end) for a
    // missing or truncated file, a missing marker or a count larger than the buffer.
    bool saveImageFile(std::string_view dosPath, const ImageBuffer& buffer);
    bool loadImageFile(std::string_view dosPath, ImageBuffer& buffer);

    // Text output at the text cursor in colour 15; rows and columns count from 1.
    void setTextCursor(int row, int column);
    void setTextCursor(int row, int column, TextCursorShape shape);
    void printText(std::string_view text, LineEnd lineEnd);
    int textCursorRow() const { return cursorRow_; }
    int textCursorColumn() const { return cursorColumn_; }
    // The characters printed in each text cell, row 1 first; blanks where nothing was printed.
    const std::vector<std::string>& textCells() const { return textCells_; }

    // Emulated 70 Hz retrace: bit 3 of the status port is high during the blank.
    uint8_t readStatusPort();
    // Returns at once inside a blank, otherwise waits through the clock until one begins.
    void waitVerticalRetrace();

    // Palette: index, then red, green, blue in 0-63.
    void setPaletteEntry(int index, int red, int green, int blue);
    const std::array<std::array<uint8_t, 3>, 256>& palette() const { return palette_; }

    // Palette indices of the whole screen, row by row.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // The picture for a host, with the pointer state supplied by the caller.
    FrameView frameView(bool pointerVisible, int16_t pointerX, int16_t pointerY) const;

private:
    Clock& clock_;
    DosServices& dos_;
    int mode_ = 0;
    int width_ = 640;
    int height_ = 400;
    int textRows_ = 25;
    int textColumns_ = 80;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    TextCursorShape cursorShape_;
    std::vector<uint8_t> pixels_;
    std::vector<std::string> textCells_;
    std::array<std::array<uint8_t, 3>, 256> palette_{};
};

}  // namespace dovrin
