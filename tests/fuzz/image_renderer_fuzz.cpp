// The image file renderer: the input is a BMP or ICO file (named for its first two bytes, drawn
// at a corner its size picks, partly off the screen), decoded and drawn into a mode-12
// display; colours stay in the palette.
#include <span>

#include "accessories/image_file_renderer.h"
#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    const std::span<const uint8_t> bytes(data, size);
    const DecodedImageFile decoded = decodeImageFile(bytes);
    fuzz::check(decoded.kind != ImageFileKind::Unknown || decoded.images.empty(),
                "an unknown file has images");

    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    const bool bitmap = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const char* name = bitmap ? "gfx/WALL.BMP" : "gfx/ICON.ICO";
    drive.write(name, fuzz::asText(bytes.data(), bytes.size()));
    HeadlessHost host;
    host.setEchoMessages(false);
    Machine machine(host, drive.root());
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    ImageFileRenderer renderer(machine);
    const auto x = static_cast<int16_t>(static_cast<int>(size % 7) * 100 - 100);
    const auto y = static_cast<int16_t>(static_cast<int>(size % 5) * 120 - 120);
    renderer.drawImageFile(x, y, bitmap ? "C:\\\\gfx\\WALL.BMP" : "C:\\\\gfx\\ICON.ICO");
    for (uint8_t colour : machine.display.pixels()) {
        fuzz::check(colour < 16, "a colour beyond the 16 of mode 12");
    }
    drive.checkOutsideUnchanged();
    return 0;
}
