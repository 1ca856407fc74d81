// Startup, boot and desktop of a desk of many long names that share their first six
// characters ("longname_1.bas", ...): their aliases and the listing of the desk grow with the
// count of names, and should grow no faster. Also the alias assignment alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "desktop/shell.h"
#include "host/headless/headless_host.h"
#include "machine/dos_names.h"

namespace dovrin {
namespace {

// Both benchmarks grow from 1,000 to 20,000 names, in milliseconds, with their growth fitted.
void nameCounts(benchmark::internal::Benchmark* benchmark) {
    for (const int64_t names : {1000, 2000, 5000, 10000, 20000}) {
        benchmark->Arg(names);
    }
    benchmark->Unit(benchmark::kMillisecond)->Complexity();
}

std::string longName(int64_t i) {
    return "longname_" + std::to_string(i) + ".bas";
}

// A desk of `names` empty files with long names that share their first characters.
class ManyNamesDrive : public BenchDrive {
public:
    explicit ManyNamesDrive(int64_t names) {
        write("dovrin.ini",
              {"12", "0", "0", "WALL.BMP", "ICON.ICO", "0", "5", "PROG.ICO", "0", "0"});
        for (int64_t i = 1; i <= names; ++i) {
            std::ofstream(root() / "desk" / longName(i));
        }
    }
};

void BM_BootDeskOfLongNames(benchmark::State& state) {
    ManyNamesDrive drive(state.range(0));
    for (auto _ : state) {
        HeadlessHost host;
        Shell shell(host, drive.root());
        if (shell.startup()) {
            state.SkipWithError("startup failed");
            break;
        }
        shell.boot();
        shell.showDesktop();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BootDeskOfLongNames)->Apply(nameCounts);

void BM_AssignAliasesOfLongNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (int64_t i = 1; i <= state.range(0); ++i) {
        names.push_back(longName(i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(assignDosNames(names));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssignAliasesOfLongNames)->Apply(nameCounts);

}  // namespace
}  // namespace dovrin
