// The VGA display: a framebuffer of palette indices for modes 0 (text 80x25), 7 (320x200,
// 16 colours), 12 (640x480, 16 colours) and 13 (320x200, 256 colours), the drawing
// primitives, rectangle capture and put, memory-image files, text output and the retrace.
//
// Colour numbers: the 16-colour modes (0, 7, 12) keep the low 4 bits of a colour number, as
// the four bit planes do, and mode 13 keeps the low 8 bits; so colour 17 draws as 1 in mode
// 12 and -1 draws as 15.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "machine/image_buffer.h"
#include "machine/screen_geometry.h"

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

// A span of a row still to be scanned by a flood fill, and the direction it came from.
struct FillSpan {
    int y;
    int left;
    int right;
    int dy;
};

class DisplayDevice {
public:
    DisplayDevice(Clock& clock, DosServices& dos);

    // Clears the screen to colour 0, puts the text cursor at row 1, column 1 and resets the
    // palette to the default. Unknown modes are refused (returns false, nothing changes).
    bool setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const { return mode_; }
    int width() const { return width_; }    // pixels (mode 0: 640, its cells drawn 8x16)
    int height() const { return height_; }  // pixels (mode 0: 400)
    // The text grid covers the whole screen.
    int textRows() const { return height_ / cellHeight_; }
    int textColumns() const { return width_ / cellWidth(); }

    // Whole screen colour 0, text cursor to row 1, column 1.
    void clearScreen();

    // Off-screen points are ignored; fractional coordinates round to the nearest pixel,
    // halves to even.
    void setPixel(double x, double y, int colour);
    // 0 for an off-screen point.
    int getPixel(int x, int y) const;
    // What setPixel of each pixel would draw, a row at a time: the set bits of `bits` (bit 7
    // the leftmost) as the eight pixels from (x, y) on, in the colour, the clear ones left as
    // they are; and the colour numbers of a row of pixels from (x, y) rightward. Off-screen
    // pixels are left out.
    void drawBitRow(int x, int y, uint8_t bits, int colour);
    void drawPixelRow(int x, int y, std::span<const uint8_t> colours);

    // All of these clip to the screen and accept any coordinates. A line steps along its
    // longer axis and rounds the other coordinate to the nearest pixel, halves away from the
    // end with the smaller coordinate on the longer axis, so both directions draw the same
    // pixels. A circle is the midpoint circle of the radius; a negative radius draws nothing.
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void drawCircle(int centreX, int centreY, int radius, int colour);
    // Fills outward from (x, y), to the four neighbours of each pixel, up to pixels of the
    // given border colour; the fill colour may differ from it. A start off the screen or on a
    // border pixel fills nothing.
    void floodFill(int x, int y, int colour, int borderColour);

    // The packed layout: bytes 0-1 the width in pixels, bytes 2-3 the height (16-bit
    // little-endian words); then, in modes 0, 7 and 12, every row as four bit planes of
    // ceil(width / 8) bytes (plane 0 holds bit 0 of each colour; bit 7 of a byte is the
    // leftmost pixel), in mode 13 one byte a pixel. Rectangles wider or taller than 65535
    // pixels are refused, since the header cannot hold them.
    //
    // Captures the rectangle (corners included, in any order) into the buffer in the packed
    // layout; off-screen pixels read 0. False, and the buffer untouched, when the image
    // does not fit the buffer.
    bool captureImage(int x1, int y1, int x2, int y2, ImageBuffer& buffer);
    // Puts a captured image with its top-left corner at (x, y); off-screen pixels are not
    // written. False when the buffer's header claims more than the buffer holds.
    bool putImage(int x, int y, const ImageBuffer& buffer, PutMode mode);
    // Does what captureImage of the rectangle followed by putImage at (x, y), replacing the
    // pixels, would do with a buffer large enough, without the buffer: the pixels of the
    // rectangle that lie off the screen arrive as 0, and the rectangle may overlap its new
    // place.
    void moveImage(int x1, int y1, int x2, int y2, int x, int y);
    // Bytes an image of w x h pixels takes in the current mode, header included.
    std::size_t imageBytes(int widthPixels, int heightPixels) const;

    // The memory-image file: 0xFD, segment and offset words, byte count, the bytes. Save
    // writes the whole buffer, with segment kImageSegment and offset 0; a buffer of more than
    // 65535 bytes cannot be described by the count and is refused. Load is refused (false,
    // buffer untouched) for a missing or truncated file, a missing marker or a count larger
    // than the buffer; the address words are ignored and bytes after the count are too.
    static constexpr uint16_t kImageSegment = 0x3000;
    bool saveImageFile(std::string_view dosPath, const ImageBuffer& buffer);
    bool loadImageFile(std::string_view dosPath, ImageBuffer& buffer);

    // Text output at the text cursor in colour 15; rows and columns count from 1. Mode 0 has
    // 80x25 cells of 8x16 pixels, mode 12 80x30 cells of 8x16, modes 7 and 13 40x25 cells of
    // 8x8. A cursor outside the grid is clamped into it. Every byte of the text is one glyph
    // (codes 0-255, control characters included) and each character writes its whole cell:
    // set bits in colour 15, clear bits in colour 0. After a character in the last column the
    // cursor stands in column textColumns() + 1; the next character wraps to the next row, so
    // filling a row without a line end never scrolls. A line end, or a wrap, below the last
    // row scrolls the text area up one row.
    void setTextCursor(int row, int column);
    void setTextCursor(int row, int column, TextCursorShape shape);
    void printText(std::string_view text, LineEnd lineEnd);
    int textCursorRow() const { return cursorRow_; }
    int textCursorColumn() const { return cursorColumn_; }
    TextCursorShape textCursorShape() const { return cursorShape_; }
    int cellWidth() const { return 8; }
    int cellHeight() const { return cellHeight_; }
    // The characters printed in each text cell, row 1 first; blanks where nothing was printed.
    const std::vector<std::string>& textCells() const { return textCells_; }

    // Emulated 70 Hz retrace: the last kVerticalBlankSeconds of every 1/70 s frame are the
    // vertical blank, during which the status port reads 0x09 (bit 3, and bit 0 as blanking
    // sets it too); outside it reads 0.
    static constexpr double kFramePeriodSeconds = 1.0 / 70.0;
    static constexpr double kVerticalBlankSeconds = 0.0014;
    uint8_t readStatusPort();
    // Returns at once inside a blank, otherwise waits through the clock until one begins.
    void waitVerticalRetrace();

    // Palette: index, then red, green, blue in 0-63. As the DAC ports do, the index keeps its
    // low 8 bits and each component its low 6 bits. The default palette: 0-15 the standard
    // VGA colours, 16-31 a grey ramp from black to white, 32-247 a 6x6x6 colour cube (red
    // slowest, levels 0, 13, 25, 38, 50, 63), 248-255 black.
    void setPaletteEntry(int index, int red, int green, int blue);
    const std::array<std::array<uint8_t, 3>, 256>& palette() const { return palette_; }

    // Palette indices of the whole screen, row by row.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Counts the changes to the picture (pixels, mode, palette), so that a frame is offered to
    // the host only when it differs from the last one offered. It may count a change that
    // leaves every pixel as it was, never the other way round.
    uint64_t frameSerial() const { return frameSerial_; }

    // The picture for a host, with the pointer state supplied by the caller.
    FrameView frameView(bool pointerVisible, int16_t pointerX, int16_t pointerY) const;

private:
    uint8_t colourValue(int colour) const;
    void plot(int64_t x, int64_t y, uint8_t value);
    void fillRow(int64_t y, int64_t x1, int64_t x2, uint8_t value);
    void resetPalette();
    void resetText();
    void writeCell(int row, int column, uint8_t code);
    // Column 1 of the next row, scrolling the text area up when the cursor is on the last row.
    void nextTextLine();
    void scrollText();
    bool isPlanar() const { return mode_ != DisplayMode::Low256Colours; }
    bool onScreen(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    Clock& clock_;
    DosServices& dos_;
    DisplayMode mode_ = DisplayMode::Text;
    int width_ = 640;
    int height_ = 400;
    int cellHeight_ = 16;  // pixels; cells are always 8 pixels wide
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    TextCursorShape cursorShape_;
    std::vector<uint8_t> pixels_;
    std::vector<std::string> textCells_;
    std::array<std::array<uint8_t, 3>, 256> palette_{};
    uint64_t frameSerial_ = 0;
    uint64_t blankSerial_ = 0;  // the serial when every pixel was last set to 0
    // Marks of the flood fills whose colour differs from their border: a pixel is done when
    // its mark equals the fill's number. Sized to the screen at the first such fill.
    std::vector<uint16_t> fillMarks_;
    uint16_t fillNumber_ = 0;
    // The fills' stack of spans, kept so that a fill allocates only when it outgrows it.
    std::vector<FillSpan> fillStack_;
};

}  // namespace dovrin
