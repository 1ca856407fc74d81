// The command interpreter: any command line runs DIR, hands a program of the drive to the
// host or refuses; nothing beside the drive changes and every program handed on is on it.
#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "machine/dos_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    drive.write("desk/GAME.EXE", "MZ");
    drive.write("desk/TOOL.COM", "\xC3");
    HeadlessHost host;
    host.setEchoMessages(false);
    DosServices dos(host, drive.root());
    dos.runCommand(fuzz::asText(data, size));
    for (const ProgramRequest& program : host.programsRun()) {
        const std::filesystem::path relative = program.hostPath.lexically_relative(drive.root());
        fuzz::check(!relative.empty() && *relative.begin() != "..",
                    "a program off the drive was run");
    }
    drive.checkOutsideUnchanged();
    return 0;
}
