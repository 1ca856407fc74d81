// Placeholder implementation; replaced by the real one.
#include "platform/display_device.h"

namespace dovrin {

// Keeps a framebuffer whose size follows the display mode, while the other calls here do nothing
// or return a fixed result. The constructor enters mode 0, so the buffer is already 640 x 400
// bytes before any caller picks a mode.
DisplayDevice::DisplayDevice(Clock& clock, DosServices& dos) : clock_(clock), dos_(dos) {
    setDisplayMode(0);
}
bool DisplayDevice::setDisplayMode(int mode) {
    mode_ = mode;
    // Sizes are 640x480 for mode 12, 640x400 for mode 0 and 320x200 for any other number. The
    // buffer is rebuilt from them as one zero byte per pixel, so mode 13 gives 64000 bytes and no
    // earlier picture survives.
    width_ = mode == 12 ? 640 : mode == 0 ? 640 : 320;
    height_ = mode == 12 ? 480 : mode == 0 ? 400 : 200;
    pixels_.assign(static_cast<std::size_t>(width_ * height_), 0);
    return true;
}
void DisplayDevice::clearScreen() {}
void DisplayDevice::setPixel(double, double, int) {}
int DisplayDevice::getPixel(int, int) const { return 0; }
void DisplayDevice::drawLine(int, int, int, int, int) {}
void DisplayDevice::drawBox(int, int, int, int, int) {}
void DisplayDevice::fillBox(int, int, int, int, int) {}
void DisplayDevice::drawCircle(int, int, int, int) {}
void DisplayDevice::floodFill(int, int, int, int) {}
bool DisplayDevice::captureImage(int, int, int, int, ImageBuffer&) { return false; }
bool DisplayDevice::putImage(int, int, const ImageBuffer&, PutMode) { return false; }
std::size_t DisplayDevice::imageBytes(int, int) const { return 0; }
bool DisplayDevice::saveImageFile(std::string_view, const ImageBuffer&) { return false; }
bool DisplayDevice::loadImageFile(std::string_view, ImageBuffer&) { return false; }
void DisplayDevice::setTextCursor(int, int) {}
void DisplayDevice::setTextCursor(int, int, TextCursorShape) {}
void DisplayDevice::printText(std::string_view, LineEnd) {}
// 8 is bit 3 alone, so a caller polling for the blank finds it on the first read.
uint8_t DisplayDevice::readStatusPort() { return 8; }
void DisplayDevice::waitVerticalRetrace() {}
void DisplayDevice::setPaletteEntry(int, int, int, int) {}
FrameView DisplayDevice::frameView(bool, int16_t, int16_t) const { return {}; }

}  // namespace dovrin
