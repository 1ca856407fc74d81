// The memory-image loader: the input is a backing file in tmp, loaded into a window-sized
// buffer and put on the screen; the buffer keeps its size and colours stay in the palette.
#include <filesystem>

#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "machine/image_buffer.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    // The input takes the place of the window's backing file, whose guarding link goes first:
    // beside it, a file of another case would never be the one read.
    std::filesystem::remove(drive.root() / "tmp/BACK 1");
    drive.write("tmp/BACK 1", fuzz::asText(data, size));
    HeadlessHost host;
    host.setEchoMessages(false);
    Machine machine(host, drive.root());
    machine.display.setDisplayMode(DisplayMode::High16Colours);
    ImageBuffer buffer;
    buffer.resize(ImageBuffer::kWindowElements);
    if (machine.display.loadImageFile("C:\\\\tmp\\back 1", buffer)) {
        fuzz::check(buffer.byteCapacity() == ImageBuffer::kWindowElements * 2,
                    "loading changed the buffer's size");
        machine.display.putImage(100, 100, buffer, PutMode::Replace);
        machine.display.putImage(600, 450, buffer, PutMode::ExclusiveOr);
    }
    for (uint8_t colour : machine.display.pixels()) {
        fuzz::check(colour < 16, "a colour beyond the 16 of mode 12");
    }
    drive.checkOutsideUnchanged();
    return 0;
}
