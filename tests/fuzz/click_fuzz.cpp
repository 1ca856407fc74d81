// The click dispatcher with the text viewer in a whole shell: the desk holds two text files
// (the input's text, under a short and a long name) and a script that opens a window; the
// input's last bytes, three a click (button, x, y), click on the desktop, its icons, the
// viewer and the windows once the desktop is up. The tables stay in range and nothing beside
// the drive changes.
#include <algorithm>

#include "shell_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    constexpr std::size_t kMostClicks = 24;
    const std::size_t clickBytes = std::min(size / 2 / 3, kMostClicks) * 3;
    const std::string_view text = fuzz::asText(data, size - clickBytes);
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    drive.write("desk/BOOT.BAS", "' Vyro_file boot\r\nend\r\n");
    drive.write("desk/NOTES.TXT", text);
    drive.write("desk/a long name of notes.txt", text);
    drive.write("desk/WIN.BAS",
                "' Vyro_file win\r\nnewwin 1 60 60 Win\r\ntop\r\nprint x\r\ngoto top\r\n");
    HeadlessHost host(fuzz::quietOptions(10 + 1.5 * kMostClicks));
    host.setEchoMessages(false);
    double at = 8;
    for (std::size_t i = size - clickBytes; i + 3 <= size; i += 3, at += 1.5) {
        const auto x = static_cast<int16_t>(data[i + 1] * 640 / 256);
        const auto y = static_cast<int16_t>(data[i + 2] * 480 / 256);
        host.scheduleMouseMove(at, x, y);
        const int which = data[i] % 3;  // left, right or both
        if (which != 1) {
            host.scheduleButton(at, MouseButton::Left, true);
        }
        if (which != 0) {
            host.scheduleButton(at, MouseButton::Right, true);
        }
        host.scheduleButton(at + 0.05, MouseButton::Left, false);
        host.scheduleButton(at + 0.05, MouseButton::Right, false);
    }
    Shell shell(host, drive.root());
    fuzz::runShell(shell, 20000);
    fuzz::checkShell(shell, drive);
    return 0;
}
