// PNG encoding through libpng's simplified interface, in memory.
#include "host/common/png_file.h"

#include <png.h>

namespace dovrin {

// The caller must pass at least width * height pixels, since libpng learns only the dimensions and
// reads that many.
std::vector<uint8_t> encodePng(const std::vector<uint32_t>& rgb, int width, int height,
                               std::string& error) {
    std::vector<uint8_t> bytes;
    bytes.reserve(rgb.size() * 3);
    for (uint32_t pixel : rgb) {
        // Each cast keeps the low 8 bits, so 0x112233 gives 0x11, 0x22, 0x33 and the top byte is
        // dropped.
        bytes.push_back(static_cast<uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<uint8_t>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    std::vector<uint8_t> encoded;
    // The row stride of 0 means rows packed without padding, as the loop above lays them out.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr) != 0) {
        encoded.resize(size);
        if (png_image_write_to_memory(&image, encoded.data(), &size, 0, bytes.data(), 0, nullptr) ==
            0) {
            encoded.clear();
        }
    }
    // A failure of either call arrives here as an empty vector.
    if (encoded.empty()) {
        error = image.message;
        png_image_free(&image);
        return encoded;
    }
    encoded.resize(size);
    return encoded;
}

}  // namespace dovrin
