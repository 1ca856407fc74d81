// The start of the sample drive (its configuration, wallpaper, icons and eight desk files) up
// to a boot script whose first statement is "system": the configuration read, the boot, the
// desktop drawn, one pass of the main loop and the shutdown sequence.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_drive.h"
#include "desktop/shell.h"
#include "host/headless/headless_host.h"

namespace dovrin {
namespace {

void BM_StartupToSystem(benchmark::State& state) {
    BenchDrive drive;
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, drive.root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    drive.write("desk/BOOT.BAS", {"' Vyro_file boot", "system"});
    for (auto _ : state) {
        HeadlessHost host;
        host.setEchoMessages(false);
        Shell shell(host, drive.root());
        if (shell.run() != ExitReason::Shutdown) {
            state.SkipWithError("the run did not end through system");
            break;
        }
    }
}
BENCHMARK(BM_StartupToSystem)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovrin
