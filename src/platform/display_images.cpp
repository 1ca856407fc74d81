// Rectangle capture and put in the packed image layout, and the memory-image files that
// carry an ImageBuffer to disk and back.
#include <algorithm>
#include <vector>

#include "platform/display_device.h"
#include "platform/dos_services.h"

namespace dovrin {

namespace {

// Moves rectangles of pixels between the screen and an ImageBuffer, and whole buffers between
// memory and disk. Capture writes a four-byte size header and then packed rows; put reads that
// header back to find the rows, so both rely on the same row-size helpers and on the display being
// in a mode of the same layout. The file functions copy the buffer as plain bytes behind a header
// of their own and never look at the image inside.
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kFileHeaderBytes = 7;
constexpr uint8_t kImageFileMarker = 0xFD;
constexpr uint64_t kLargestSide = 0xFFFF;  // the header's 16-bit words

// One row of the packed layout: four planes of a bit a pixel, or a byte a pixel.
uint64_t packedRowBytes(bool planar, uint64_t widthPixels) {
    // Each plane's row is padded to a whole byte: 9 pixels take 2 bytes a plane, 8 in all, against
    // 9 in the byte layout.
    return planar ? 4 * ((widthPixels + 7) / 8) : widthPixels;
}

uint64_t packedBytes(bool planar, uint64_t widthPixels, uint64_t heightPixels) {
    return kHeaderBytes + heightPixels * packedRowBytes(planar, widthPixels);
}

}  // namespace

std::size_t DisplayDevice::imageBytes(int widthPixels, int heightPixels) const {
    // An empty image still has its header, and returning here keeps negative sides out of the
    // unsigned casts below.
    if (widthPixels <= 0 || heightPixels <= 0) {
        return kHeaderBytes;
    }
    return static_cast<std::size_t>(packedBytes(isPlanar(), static_cast<uint64_t>(widthPixels),
                                                static_cast<uint64_t>(heightPixels)));
}

bool DisplayDevice::captureImage(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
    const int64_t left = std::min(x1, x2);
    const int64_t top = std::min(y1, y2);
    // The subtraction is done in 64 bits because two int corners can lie further apart than an int
    // holds. The 1 counts both corners: columns 10 to 19 are 10 pixels.
    const auto widthPixels = static_cast<uint64_t>(int64_t{std::max(x1, x2)} - left + 1);
    const auto heightPixels = static_cast<uint64_t>(int64_t{std::max(y1, y2)} - top + 1);
    // The side test must come first. Corners at both int limits give sides of 2^32, whose product
    // wraps to 0 and would pass the capacity test as a 4-byte image.
    if (widthPixels > kLargestSide || heightPixels > kLargestSide ||
        packedBytes(isPlanar(), widthPixels, heightPixels) > buffer.byteCapacity()) {
        return false;
    }

    // Sizes are stored low byte first, so a width of 320 (0x140) becomes 0x40, 0x01.
    buffer.setByte(0, static_cast<uint8_t>(widthPixels & 0xFF));
    buffer.setByte(1, static_cast<uint8_t>(widthPixels >> 8));
    buffer.setByte(2, static_cast<uint8_t>(heightPixels & 0xFF));
    buffer.setByte(3, static_cast<uint8_t>(heightPixels >> 8));

    const std::size_t width = widthPixels;
    const std::size_t rowPlaneBytes = (width + 7) / 8;
    // The row is gathered unpacked first, since the planar layout walks the same pixels four
    // times.
    std::vector<uint8_t> row(width);
    std::size_t at = kHeaderBytes;
    for (uint64_t line = 0; line < heightPixels; ++line) {
        const int64_t y = top + static_cast<int64_t>(line);
        for (std::size_t column = 0; column < width; ++column) {
            const int64_t x = left + static_cast<int64_t>(column);
            row[column] = onScreen(x, y) ? pixels_[static_cast<std::size_t>(y * width_ + x)] : 0;
        }
        if (!isPlanar()) {
            for (uint8_t value : row) {
                buffer.setByte(at++, value);
            }
            continue;
        }
        // Plane 0 takes bit 0 of each pixel in the row, plane 1 bit 1, and so on; colour 5 sets
        // bits in planes 0 and 2.
        for (int plane = 0; plane < 4; ++plane) {
            for (std::size_t byte = 0; byte < rowPlaneBytes; ++byte) {
                uint8_t bits = 0;
                // The leftmost pixel goes to the highest bit. With a width of 10, the second byte
                // carries pixels 8 and 9 in its top two bits and the rest stay 0.
                for (std::size_t bit = 0; bit < 8 && byte * 8 + bit < width; ++bit) {
                    if ((row[byte * 8 + bit] >> plane) & 1) {
                        bits |= static_cast<uint8_t>(0x80 >> bit);
                    }
                }
                buffer.setByte(at++, bits);
            }
        }
    }
    return true;
}

bool DisplayDevice::putImage(int x, int y, const ImageBuffer& buffer, PutMode mode) {
    if (buffer.byteCapacity() < kHeaderBytes) {
        return false;
    }
    const uint64_t widthPixels = buffer.byteAt(0) | (buffer.byteAt(1) << 8);
    const uint64_t heightPixels = buffer.byteAt(2) | (buffer.byteAt(3) << 8);
    // The header may come from a loaded file, so its size is checked before any pixel is read; the
    // reads below depend on this.
    if (packedBytes(isPlanar(), widthPixels, heightPixels) > buffer.byteCapacity()) {
        return false;
    }

    // Only the columns and rows that land on the screen are decoded.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    // At x = 310 on a 320-pixel screen a 20-pixel image stops at column 9; at x = -5 it starts at
    // column 5. A zero width gives -1, so nothing is drawn and the put still succeeds.
    const int64_t lastColumn =
        std::min<int64_t>(static_cast<int64_t>(widthPixels) - 1, width_ - 1 - int64_t{x});
    const int64_t firstLine = std::max<int64_t>(0, -int64_t{y});
    const int64_t lastLine =
        std::min<int64_t>(static_cast<int64_t>(heightPixels) - 1, height_ - 1 - int64_t{y});
    const bool planar = isPlanar();
    const auto rowBytes = static_cast<std::size_t>(packedRowBytes(planar, widthPixels));
    const std::size_t rowPlaneBytes = rowBytes / 4;  // read in the planar modes only

    // Advances once for each accepted put, even one that lands wholly off the screen.
    ++frameSerial_;
    for (int64_t line = firstLine; line <= lastLine; ++line) {
        const std::size_t rowStart = kHeaderBytes + static_cast<std::size_t>(line) * rowBytes;
        uint8_t* screenRow = &pixels_[static_cast<std::size_t>((y + line) * width_)];
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const auto c = static_cast<std::size_t>(column);
            uint8_t value = 0;
            if (planar) {
                for (std::size_t plane = 0; plane < 4; ++plane) {
                    const uint8_t bits = buffer.byteAt(rowStart + plane * rowPlaneBytes + c / 8);
                    // Reverses the packing in captureImage: column 10 is bit 5 of the plane's
                    // second byte.
                    value |= static_cast<uint8_t>(((bits >> (7 - c % 8)) & 1) << plane);
                }
            } else {
                value = buffer.byteAt(rowStart + c);
            }
            // x may be negative, but x + column is not, because the columns start at -x or later.
            uint8_t& pixel = screenRow[x + column];
            // Putting the same image twice with ExclusiveOr restores the screen: 12 ^ 5 is 9, and
            // 9 ^ 5 is 12 again.
            pixel = mode == PutMode::ExclusiveOr ? static_cast<uint8_t>(pixel ^ value) : value;
        }
    }
    return true;
}

bool DisplayDevice::saveImageFile(std::string_view dosPath, const ImageBuffer& buffer) {
    const std::size_t count = buffer.byteCapacity();
    // The file's count is a 16-bit word, so 65536 would be written as 0.
    if (count > 0xFFFF) {
        dos_.host().showMessage("dovrin: " + DosServices::tidyDosPath(dosPath) + ": an image of " +
                                std::to_string(count) + " bytes does not fit a memory-image file");
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(kFileHeaderBytes + count);
    bytes.push_back(kImageFileMarker);
    bytes.push_back(static_cast<uint8_t>(kImageSegment & 0xFF));
    bytes.push_back(static_cast<uint8_t>(kImageSegment >> 8));
    bytes.push_back(0);  // offset word 0
    bytes.push_back(0);
    bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
    for (std::size_t k = 0; k < count; ++k) {
        bytes.push_back(buffer.byteAt(k));
    }
    return dos_.writeWholeFile(dosPath, bytes);
}

bool DisplayDevice::loadImageFile(std::string_view dosPath, ImageBuffer& buffer) {
    const std::optional<std::vector<uint8_t>> file = dos_.readWholeFile(dosPath);
    if (!file) {
        return false;
    }
    const std::vector<uint8_t>& bytes = *file;
    const auto refuse = [&](const char* why) {
        dos_.host().showMessage("dovrin: " + DosServices::tidyDosPath(dosPath) + ": " + why +
                                "; image not loaded");
        return false;
    };
    if (bytes.size() < kFileHeaderBytes) {
        return refuse("too short for a memory-image file");
    }
    if (bytes[0] != kImageFileMarker) {
        return refuse("not a memory-image file");
    }
    // The segment and offset in bytes 1 to 4 are not used. Count bytes 0x2C, 0x01 mean 44 + 256 =
    // 300.
    const std::size_t count = bytes[5] | (bytes[6] << 8);
    if (count > buffer.byteCapacity()) {
        return refuse("the image is larger than its buffer");
    }
    // The last check before the first write, so a refused load leaves the buffer as it was. Extra
    // bytes after the count are accepted and ignored.
    if (bytes.size() < kFileHeaderBytes + count) {
        return refuse("the file is truncated");
    }
    // A file shorter than the buffer replaces only its first count bytes; the rest keep their old
    // values.
    for (std::size_t k = 0; k < count; ++k) {
        buffer.setByte(k, bytes[kFileHeaderBytes + k]);
    }
    return true;
}

}  // namespace dovrin
