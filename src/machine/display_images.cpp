// Rectangle capture and put in the packed image layout, and the memory-image files that
// carry an ImageBuffer to disk and back.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "machine/display_device.h"
#include "machine/dos_services.h"

namespace dovrin {

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kFileHeaderBytes = 7;
constexpr uint8_t kImageFileMarker = 0xFD;
constexpr uint64_t kLargestSide = 0xFFFF;  // the header's 16-bit words

// One row of the packed layout: four planes of a bit a pixel, or a byte a pixel.
uint64_t packedRowBytes(bool planar, uint64_t widthPixels) {
    return planar ? 4 * ((widthPixels + 7) / 8) : widthPixels;
}

uint64_t packedBytes(bool planar, uint64_t widthPixels, uint64_t heightPixels) {
    return kHeaderBytes + heightPixels * packedRowBytes(planar, widthPixels);
}

// Eight pixels, the first in the lowest byte.
uint64_t loadEightPixels(const uint8_t* pixels) {
    uint64_t eight = 0;
    std::memcpy(&eight, pixels, 8);
    return eight;
}

// Bit 0 of each of eight pixel bytes (the first in the lowest byte) into one plane byte, the
// first pixel in bit 7. The multiplier moves bit 0 of byte i to bit 63 - i, and no two
// products meet, so nothing carries.
uint8_t packPlaneBits(uint64_t eight) {
    return static_cast<uint8_t>(((eight & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
}

// The reverse: bit 7 - i of a plane byte to bit 0 of byte i.
constexpr std::array<uint64_t, 256> makeSpreadTable() {
    std::array<uint64_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int i = 0; i < 8; ++i) {
            if ((bits >> (7 - i)) & 1) {
                table[static_cast<std::size_t>(bits)] |= uint64_t{1} << (8 * i);
            }
        }
    }
    return table;
}
constexpr std::array<uint64_t, 256> kSpreadTable = makeSpreadTable();

uint64_t spreadPlaneBits(uint8_t bits) {
    return kSpreadTable[bits];
}

}  // namespace

std::size_t DisplayDevice::imageBytes(int widthPixels, int heightPixels) const {
    if (widthPixels <= 0 || heightPixels <= 0) {
        return kHeaderBytes;
    }
    return static_cast<std::size_t>(packedBytes(isPlanar(), static_cast<uint64_t>(widthPixels),
                                                static_cast<uint64_t>(heightPixels)));
}

bool DisplayDevice::captureImage(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
    const int64_t left = std::min(x1, x2);
    const int64_t top = std::min(y1, y2);
    const auto widthPixels = static_cast<uint64_t>(int64_t{std::max(x1, x2)} - left + 1);
    const auto heightPixels = static_cast<uint64_t>(int64_t{std::max(y1, y2)} - top + 1);
    if (widthPixels > kLargestSide || heightPixels > kLargestSide ||
        packedBytes(isPlanar(), widthPixels, heightPixels) > buffer.byteCapacity()) {
        return false;
    }

    uint8_t* out = buffer.bytes();
    out[0] = static_cast<uint8_t>(widthPixels & 0xFF);
    out[1] = static_cast<uint8_t>(widthPixels >> 8);
    out[2] = static_cast<uint8_t>(heightPixels & 0xFF);
    out[3] = static_cast<uint8_t>(heightPixels >> 8);
    out += kHeaderBytes;

    const std::size_t width = widthPixels;
    const std::size_t rowPlaneBytes = (width + 7) / 8;
    // The columns that lie on the screen; the others read 0, as do the padding pixels that
    // fill the last byte of a plane row.
    const int64_t firstOnScreen = std::clamp<int64_t>(-left, 0, static_cast<int64_t>(width));
    const int64_t endOnScreen =
        std::clamp<int64_t>(width_ - left, firstOnScreen, static_cast<int64_t>(width));
    std::vector<uint8_t> row(rowPlaneBytes * 8, 0);
    for (uint64_t line = 0; line < heightPixels; ++line) {
        const int64_t y = top + static_cast<int64_t>(line);
        if (y >= 0 && y < height_ && endOnScreen > firstOnScreen) {
            const uint8_t* screenRow = &pixels_[static_cast<std::size_t>(y * width_)];
            std::memcpy(row.data() + firstOnScreen, screenRow + (left + firstOnScreen),
                        static_cast<std::size_t>(endOnScreen - firstOnScreen));
        } else {
            std::fill(row.begin(), row.end(), 0);
        }
        if (!isPlanar()) {
            std::memcpy(out, row.data(), width);
            out += width;
            continue;
        }
        for (std::size_t byte = 0; byte < rowPlaneBytes; ++byte) {
            const uint64_t eight = loadEightPixels(row.data() + byte * 8);
            for (int plane = 0; plane < 4; ++plane) {
                out[static_cast<std::size_t>(plane) * rowPlaneBytes + byte] =
                    packPlaneBits(eight >> plane);
            }
        }
        out += 4 * rowPlaneBytes;
    }
    return true;
}

bool DisplayDevice::putImage(int x, int y, const ImageBuffer& buffer, PutMode mode) {
    if (buffer.byteCapacity() < kHeaderBytes) {
        return false;
    }
    const uint8_t* bytes = buffer.bytes();
    const uint64_t widthPixels = bytes[0] | (bytes[1] << 8);
    const uint64_t heightPixels = bytes[2] | (bytes[3] << 8);
    if (packedBytes(isPlanar(), widthPixels, heightPixels) > buffer.byteCapacity()) {
        return false;
    }

    // Only the columns and rows that land on the screen are decoded.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    const int64_t lastColumn =
        std::min<int64_t>(static_cast<int64_t>(widthPixels) - 1, width_ - 1 - int64_t{x});
    const int64_t firstLine = std::max<int64_t>(0, -int64_t{y});
    const int64_t lastLine =
        std::min<int64_t>(static_cast<int64_t>(heightPixels) - 1, height_ - 1 - int64_t{y});
    const bool planar = isPlanar();
    const auto rowBytes = static_cast<std::size_t>(packedRowBytes(planar, widthPixels));
    const std::size_t rowPlaneBytes = rowBytes / 4;  // read in the planar modes only

    ++frameSerial_;
    if (firstColumn > lastColumn) {
        return true;
    }
    const auto first = static_cast<std::size_t>(firstColumn);
    const auto count = static_cast<std::size_t>(lastColumn - firstColumn + 1);
    // The plane bytes that hold the visible columns, decoded eight pixels at a time.
    const std::size_t firstByte = first / 8;
    const std::size_t endByte = (first + count + 7) / 8;
    std::vector<uint8_t> row(planar ? (endByte - firstByte) * 8 : 0);
    for (int64_t line = firstLine; line <= lastLine; ++line) {
        const uint8_t* packed = bytes + kHeaderBytes + static_cast<std::size_t>(line) * rowBytes;
        const uint8_t* source = packed + first;
        if (planar) {
            for (std::size_t byte = firstByte; byte < endByte; ++byte) {
                const uint64_t eight = spreadPlaneBits(packed[byte]) |
                                       spreadPlaneBits(packed[rowPlaneBytes + byte]) << 1 |
                                       spreadPlaneBits(packed[2 * rowPlaneBytes + byte]) << 2 |
                                       spreadPlaneBits(packed[3 * rowPlaneBytes + byte]) << 3;
                std::memcpy(row.data() + (byte - firstByte) * 8, &eight, 8);
            }
            source = row.data() + (first - firstByte * 8);
        }
        uint8_t* screen = &pixels_[static_cast<std::size_t>((y + line) * width_ + x + firstColumn)];
        if (mode == PutMode::ExclusiveOr) {
            for (std::size_t k = 0; k < count; ++k) {
                screen[k] = static_cast<uint8_t>(screen[k] ^ source[k]);
            }
        } else {
            std::memcpy(screen, source, count);
        }
    }
    return true;
}

void DisplayDevice::moveImage(int x1, int y1, int x2, int y2, int x, int y) {
    const int64_t left = std::min(x1, x2);
    const int64_t top = std::min(y1, y2);
    const int64_t widthPixels = int64_t{std::max(x1, x2)} - left + 1;
    const int64_t heightPixels = int64_t{std::max(y1, y2)} - top + 1;
    ++frameSerial_;
    // Only the destination's visible columns and rows are written, from the source pixels at
    // the same offsets, 0 where those lie off the screen.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    const int64_t lastColumn = std::min<int64_t>(widthPixels - 1, width_ - 1 - int64_t{x});
    const int64_t firstLine = std::max<int64_t>(0, -int64_t{y});
    const int64_t lastLine = std::min<int64_t>(heightPixels - 1, height_ - 1 - int64_t{y});
    if (firstColumn > lastColumn || firstLine > lastLine) {
        return;
    }
    const auto count = static_cast<std::size_t>(lastColumn - firstColumn + 1);
    const int64_t sourceFirst = left + firstColumn;
    const int64_t visibleFrom = std::clamp<int64_t>(-sourceFirst, 0, static_cast<int64_t>(count));
    const int64_t visibleTo =
        std::clamp<int64_t>(width_ - sourceFirst, visibleFrom, static_cast<int64_t>(count));
    // A row is read whole before it is written; going down when the image moves up (and up
    // when it moves down) reads every source row before any write reaches it.
    std::vector<uint8_t> row(count);
    const bool downwards = y <= top;
    for (int64_t step = 0; step <= lastLine - firstLine; ++step) {
        const int64_t line = downwards ? firstLine + step : lastLine - step;
        const int64_t sourceY = top + line;
        std::fill(row.begin(), row.end(), 0);
        if (sourceY >= 0 && sourceY < height_ && visibleTo > visibleFrom) {
            std::memcpy(
                row.data() + visibleFrom,
                &pixels_[static_cast<std::size_t>(sourceY * width_ + sourceFirst + visibleFrom)],
                static_cast<std::size_t>(visibleTo - visibleFrom));
        }
        std::memcpy(&pixels_[static_cast<std::size_t>((y + line) * width_ + x + firstColumn)],
                    row.data(), count);
    }
}

bool DisplayDevice::saveImageFile(std::string_view dosPath, const ImageBuffer& buffer) {
    const std::size_t count = buffer.byteCapacity();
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
    bytes.insert(bytes.end(), buffer.bytes(), buffer.bytes() + count);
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
    const std::size_t count = bytes[5] | (bytes[6] << 8);
    if (count > buffer.byteCapacity()) {
        return refuse("the image is larger than its buffer");
    }
    if (bytes.size() < kFileHeaderBytes + count) {
        return refuse("the file is truncated");
    }
    std::memcpy(buffer.bytes(), bytes.data() + kFileHeaderBytes, count);
    return true;
}

}  // namespace dovrin
