// The configuration reader with startup: the input is dovrin.ini; the shell starts, boots,
// shows the desktop and makes 2,000 main-loop passes.
#include "shell_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    drive.write("dovrin.ini", fuzz::asText(data, size));
    drive.write("desk/BOOT.BAS", "' Vyro_file boot\r\nnewwin 0 10 10 Fuzz\r\n");
    HeadlessHost host(fuzz::quietOptions(10));
    host.setEchoMessages(false);
    Shell shell(host, drive.root());
    fuzz::runShell(shell, 2000);
    fuzz::checkShell(shell, drive);
    return 0;
}
