// The image file renderer: the decoder from a file's bytes to pixel rows, and the drawing of
// those rows as they are decoded, with the file opened, measured and closed around it.
#include "accessories/image_file_renderer.h"

#include <algorithm>
#include <string>

#include "machine/dos_names.h"
#include "machine/machine.h"

namespace dovrin {

namespace {

// Reads a bitmap or icon file, decodes it into rows of pixel values and draws those rows on the
// display. drawImageFile gets the decoded file from readFile, which answers from a short list of
// remembered files or reads the bytes and passes them to decodeImageFile. There a Decoder walks
// the headers with a ByteReader and collects images, rows and a truncation flag in one result,
// spending one pixel budget across all the images. Damaged input does not stop the drawing: the
// rows decoded before the damage are still drawn, and a message goes to the host.
constexpr int16_t kBitmapMarker = 19778;  // "BM"
constexpr int64_t kBitmapPixelOffsetAt = 10;
constexpr int64_t kBitmapHeaderAt = 14;
constexpr int64_t kIconDirectoryAt = 6;
constexpr int64_t kDirectoryEntryBytes = 16;
constexpr int64_t kHeaderBytes = 40;
constexpr int64_t kPaletteEntryBytes = 4;
// However many images a file names and however it overlaps them, decoding stops after this
// many pixel values (about fifty full screens), so a hostile file cannot keep the shell busy.
constexpr std::size_t kPixelBudget = std::size_t{1} << 24;

// Little-endian reads at a position that may lie anywhere, even past the end or before the
// start; a read that the bytes do not hold fails.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    int64_t position() const { return position_; }
    // Takes any value, so offsets from the file can be passed in unchecked; the test is left to
    // holds() and available(). Positions are 64-bit, so adding a count to a 32-bit offset does not
    // overflow.
    void seek(int64_t position) { position_ = position; }
    void skip(int64_t count) { position_ += count; }

    // The bytes from the position on, at most `count`; empty outside the file.
    std::span<const uint8_t> available(int64_t count) const {
        if (position_ < 0 || position_ >= size() || count <= 0) {
            return {};
        }
        const int64_t length = std::min(count, size() - position_);
        return bytes_.subspan(static_cast<std::size_t>(position_),
                              static_cast<std::size_t>(length));
    }
    bool holds(int64_t count) const {
        return position_ >= 0 && count >= 0 && position_ + count <= size();
    }
    // The offset counts from the current position, not from the start of the file. Bytes 18 and 00
    // (hex) give 24, and values from 32768 up turn negative.
    int16_t word(int64_t at) const { return static_cast<int16_t>(byte(at) | (byte(at + 1) << 8)); }
    int32_t doubleWord(int64_t at) const {
        // Assembled unsigned because shifting a high byte into the sign bit of a signed value is
        // best avoided; the cast then makes offsets from 2^31 up negative, which holds() rejects.
        const uint32_t value = static_cast<uint32_t>(byte(at)) |
                               (static_cast<uint32_t>(byte(at + 1)) << 8) |
                               (static_cast<uint32_t>(byte(at + 2)) << 16) |
                               (static_cast<uint32_t>(byte(at + 3)) << 24);
        return static_cast<int32_t>(value);
    }

private:
    int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
    // Only called for positions that holds() has checked.
    uint32_t byte(int64_t at) const { return bytes_[static_cast<std::size_t>(position_ + at)]; }

    std::span<const uint8_t> bytes_;
    int64_t position_ = 0;
};

// Rows are stored in multiples of four bytes. At width 5, 4 bits need 3 bytes and take 4, 8 bits
// need 5 and take 8, and 24 bits need 15 and take 16.
int64_t paddedRowBytes(int64_t width, int16_t bitsPerPixel) {
    int64_t bytes = 0;
    switch (bitsPerPixel) {
        case 4:
            bytes = (width + 1) / 2;
            break;
        case 8:
            bytes = width;
            break;
        default:
            bytes = 3 * width;
            break;
    }
    return (bytes + 3) / 4 * 4;
}

// Columns of a row whose value byte lies in the bytes read.
int64_t columnsHeld(int64_t width, int16_t bitsPerPixel, int64_t bytesRead) {
    switch (bitsPerPixel) {
        case 4:
            return std::min(width, 2 * bytesRead);
        case 8:
            return std::min(width, bytesRead);
        default:
            // Blue is the first of a pixel's three bytes, so a pixel counts as soon as that byte
            // is there: 4 bytes read give (4 + 2) / 3 = 2 columns.
            return std::min(width, (bytesRead + 2) / 3);
    }
}

// The first `count` values of a row, which its bytes hold, into `out`.
void rowValues(std::span<const uint8_t> row, int16_t bitsPerPixel, std::size_t count,
               uint8_t* out) {
    const uint8_t* in = row.data();
    switch (bitsPerPixel) {
        case 4:
            for (std::size_t pair = 0; pair < count / 2; ++pair) {
                out[2 * pair] = static_cast<uint8_t>(in[pair] >> 4);
                out[2 * pair + 1] = static_cast<uint8_t>(in[pair] & 0x0F);
            }
            if (count % 2 == 1) {
                out[count - 1] = static_cast<uint8_t>(in[count / 2] >> 4);
            }
            break;
        case 8:
            std::copy(in, in + count, out);
            break;
        default:
            for (std::size_t column = 0; column < count; ++column) {
                out[column] = in[3 * column];  // blue
            }
            break;
    }
}

// Walks a file's images and their rows in drawing order, handing each to the sink:
//   sink.image(header)                  an image's size and kind, before its rows
//   sink.row(row, bytes, bits, count)   a row's number from the top, the bytes it is read
//                                       from and how many values they give
// The sink decodes the values it wants (rowValues), so a walk that only learns whether the
// file holds what it describes decodes nothing.
template <class Sink>
class Decoder {
public:
    Decoder(std::span<const uint8_t> bytes, Sink& sink) : reader_(bytes), sink_(sink) {}

    DecodedImageFile decode() {
        if (!reader_.holds(2)) {
            result_.truncated = true;
            return std::move(result_);
        }
        const int16_t marker = reader_.word(0);
        if (marker == kBitmapMarker) {
            result_.kind = ImageFileKind::Bitmap;
        } else if (marker == 0) {
            result_.kind = ImageFileKind::Icon;
        } else {
            return std::move(result_);
        }
        // Six bytes reach to the end of an icon's image count at offset 4. A bitmap needs more,
        // which decodeBitmap tests for itself.
        if (!reader_.holds(6)) {
            result_.truncated = true;
            return std::move(result_);
        }
        if (result_.kind == ImageFileKind::Bitmap) {
            decodeBitmap();
        } else {
            decodeIcon(reader_.word(4));
        }
        return std::move(result_);
    }

private:
    void decodeBitmap() {
        reader_.seek(kBitmapPixelOffsetAt);
        if (!reader_.holds(4)) {
            result_.truncated = true;
            return;
        }
        const int32_t pixelOffset = reader_.doubleWord(0);
        reader_.seek(kBitmapHeaderAt);
        decodeImage(pixelOffset);
    }

    void decodeIcon(int16_t imageCount) {
        // A count of 32768 or more reads as negative and names no image.
        for (int16_t image = 0; image < imageCount && budget_ > 0; ++image) {
            // Directory entries follow each other from offset 6, so the second one starts at 22.
            reader_.seek(kIconDirectoryAt + kDirectoryEntryBytes * image);
            if (!reader_.holds(kDirectoryEntryBytes)) {
                result_.truncated = true;
                return;
            }
            // The image's offset counts from the start of the file and is read before the position
            // moves. An offset outside the file makes decodeImage mark the result truncated, and
            // the loop goes on to the next image.
            reader_.seek(reader_.doubleWord(12));
            decodeImage(0);
        }
    }

    // One image from its header at the reader's position.
    void decodeImage(int32_t pixelOffset) {
        if (!reader_.holds(kHeaderBytes)) {
            result_.truncated = true;
            return;
        }
        const bool icon = result_.kind == ImageFileKind::Icon;
        DecodedImage image;
        image.width = static_cast<int16_t>(reader_.doubleWord(4) & 0xFFFF);
        const auto height = static_cast<int16_t>(reader_.doubleWord(8) & 0xFFFF);
        image.height = icon ? static_cast<int16_t>(height / 2) : height;
        image.bitsPerPixel = reader_.word(14);
        reader_.skip(kHeaderBytes);
        const int16_t bits = image.bitsPerPixel;
        if (bits != 4 && bits != 8 && bits != 24) {
            sink_.image(image);
            return;
        }
        if (bits < 9) {
            reader_.skip(kPaletteEntryBytes << bits);
        }
        if (!icon && bits != 4) {
            reader_.seek(pixelOffset);
        }
        image.greyPalette = bits == 24;
        sink_.image(image);
        decodeRows(image);
    }

    void decodeRows(const DecodedImage& image) {
        const int64_t width = image.width;
        if (width <= 0 || image.height <= 0) {
            return;
        }
        const int64_t rowBytes = paddedRowBytes(width, image.bitsPerPixel);
        for (int row = image.height - 1; row >= 0; --row) {
            const std::span<const uint8_t> bytes = reader_.available(rowBytes);
            const int64_t columns =
                columnsHeld(width, image.bitsPerPixel, static_cast<int64_t>(bytes.size()));
            if (columns > 0) {
                const auto count =
                    std::min<std::size_t>(static_cast<std::size_t>(columns), budget_);
                sink_.row(row, bytes, image.bitsPerPixel, count);
                budget_ -= count;
            }
            if (static_cast<int64_t>(bytes.size()) < rowBytes) {
                result_.truncated = true;
                return;
            }
            if (budget_ == 0) {
                return;
            }
            reader_.skip(rowBytes);
        }
    }

    ByteReader reader_;
    Sink& sink_;
    DecodedImageFile result_;
    std::size_t budget_ = kPixelBudget;
};

// Keeps every image and row.
struct CollectingSink {
    std::vector<DecodedImage> images;
    void image(const DecodedImage& header) { images.push_back(header); }
    void row(int row, std::span<const uint8_t> bytes, int16_t bits, std::size_t count) {
        ImageRow decoded{row, std::vector<uint8_t>(count)};
        rowValues(bytes, bits, count, decoded.values.data());
        images.back().rows.push_back(std::move(decoded));
    }
};

// Keeps nothing: a walk for the file's kind and whether it holds what it describes.
struct MeasuringSink {
    void image(const DecodedImage& /*header*/) {}
    void row(int /*row*/, std::span<const uint8_t> /*bytes*/, int16_t /*bits*/,
             std::size_t /*count*/) {}
};

// Draws each row as it is read, through one row of values.
struct DrawingSink {
    DisplayDevice& display;
    int16_t x;
    int16_t y;
    std::vector<uint8_t>& values;

    void image(const DecodedImage& header) {
        if (header.greyPalette) {
            for (int index = 0; index < 256; ++index) {
                display.setPaletteEntry(index, index / 4, index / 4, index / 4);
            }
        }
    }
    void row(int row, std::span<const uint8_t> bytes, int16_t bits, std::size_t count) {
        if (values.size() < count) {
            values.resize(count);
        }
        rowValues(bytes, bits, count, values.data());
        display.drawPixelRow(x, y + row, std::span<const uint8_t>(values.data(), count));
    }
};

}  // namespace

DecodedImageFile decodeImageFile(std::span<const uint8_t> bytes) {
    CollectingSink sink;
    DecodedImageFile decoded = Decoder<CollectingSink>(bytes, sink).decode();
    decoded.images = std::move(sink.images);
    return decoded;
}

const ImageFileRenderer::ReadFile& ImageFileRenderer::readFile(std::string_view path) {
    for (const ReadFile& file : files_) {
        if (file.path == path) {
            return file;
        }
    }
    if (files_.size() == kRememberedFiles) {
        files_.erase(files_.begin());
    }
    ReadFile& file = files_.emplace_back();
    file.path = std::string(path);
    DosServices& dos = machine_.dos;
    const int handle = dos.openBinaryFile(path);
    if (handle == 0) {
        return file;
    }
    const int64_t length = dos.fileLength(handle);
    if (length <= 0) {
        dos.closeFile(handle);
        dos.deleteFiles(path);
        return file;
    }
    const auto readLength = static_cast<std::size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(length), DosServices::kMaxWholeFileBytes));
    // Left uninitialised, as the read fills it (the web toolchain's library has no
    // make_unique_for_overwrite).
    file.bytes.reset(new uint8_t[readLength]);
    file.size = dos.readBytes(handle, readLength, file.bytes.get());
    dos.closeFile(handle);

    MeasuringSink measuring;
    const DecodedImageFile measured =
        Decoder<MeasuringSink>({file.bytes.get(), file.size}, measuring).decode();
    if (measured.kind == ImageFileKind::Unknown && !measured.truncated) {
        file.message = "dovrin: " + dos.hostPathForMessage(path) +
                       " is neither a bitmap nor an icon; nothing is drawn";
    } else if (measured.truncated) {
        file.message = "dovrin: " + dos.hostPathForMessage(path) +
                       " ends before the image it describes; only what it holds is drawn";
    }
    return file;
}

void ImageFileRenderer::drawImageFile(int16_t x, int16_t y, std::string_view path) {
    MouseDriver& mouse = machine_.mouse;
    DisplayDevice& display = machine_.display;
    mouse.mouseHide();
    // The open creates a missing file and the empty one is deleted again; with wildcards that
    // deletion would take every file they match, so such a path opens nothing.
    if (hasWildcards(path)) {
        mouse.mouseShow();
        return;
    }
    const ReadFile& file = readFile(path);
    if (!file.message.empty()) {
        machine_.host.showMessage(file.message);
    }
    DrawingSink drawing{display, x, y, rowValues_};
    Decoder<DrawingSink>({file.bytes.get(), file.size}, drawing).decode();
    mouse.mouseShow();
}

}  // namespace dovrin
