// The statement stepper in a whole shell: the input, after a marker line, is desk\BOOT.BAS;
// the shell starts, boots and makes 2,000 main-loop passes, with keys now and then so that
// waiting statements go on.
#include "shell_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    drive.write("desk/BOOT.BAS", "' Vyro_file fuzz\r\n" + std::string(fuzz::asText(data, size)));
    HeadlessHost host(fuzz::quietOptions(7));
    host.setEchoMessages(false);
    for (double at = 5.5; at < 7; at += 0.5) {
        host.scheduleKey(at, KeyStroke{'\r', 0});
    }
    Shell shell(host, drive.root());
    fuzz::runShell(shell, 2000);
    fuzz::checkShell(shell, drive);
    return 0;
}
