// The PNG pictures of the hosts (the window's screenshots, the headless host's dumps), encoded
// in one place so that both write the same bytes for the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dovrin {

// The picture, 0xRRGGBB a pixel, row by row, as an 8-bit RGB PNG. Empty, with libpng's reason
// in `error`, when it cannot be encoded.
std::vector<uint8_t> encodePng(const std::vector<uint32_t>& rgb, int width, int height,
                               std::string& error);

}  // namespace dovrin
