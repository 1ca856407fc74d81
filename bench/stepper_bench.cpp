// Statements per second of the counter loop (a label line, "let n% dec 1", "if n% > 0",
// "goto" back, "end_if") counted down from 30000: through stepScript alone, and through
// whole main-loop passes of a shell on the headless host (each with the frame offer and the
// decision whether to wait), with the screensaver off and on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "desktop/shell.h"
#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/shared_values.h"
#include "script/script_engine.h"
#include "windows/window_manager.h"

namespace dovrin {
namespace {

const std::vector<std::string> kCounterScript = {
    "' Vyro_file counter", "dim n%",    "let n% = 30000", "again",
    "let n% dec 1",        "if n% > 0", "goto again",     "end_if",
};
constexpr int16_t kLoopStart = 3;  // the label line
constexpr int16_t kRestLine = 8;   // the empty line after the script
constexpr int16_t kCount = 30000;

enum class Screensaver { Off, On };

// A drive folder with dovrin.ini (mode 12, no wallpaper, the screensaver off or on after 5
// idle minutes), desk, gfx, tmp and the counter script as desk/BOOT.BAS.
class CounterDrive : public BenchDrive {
public:
    explicit CounterDrive(Screensaver screensaver = Screensaver::Off) {
        write("dovrin.ini",
              {"12", "0", "0", "WALL.BMP", "ICON.ICO", screensaver == Screensaver::On ? "1" : "0",
               "5", "PROG.ICO", "0", "0"});
        write("desk/BOOT.BAS", kCounterScript);
    }
};

// Puts the loaded counter script back to the start of its loop with n% at 30000.
void rewind(ScriptSlot& slot) {
    slot.programCounter = kLoopStart;
    slot.intVarValues[1] = kCount;
}

void BM_StepperCounterLoop(benchmark::State& state) {
    CounterDrive drive;
    HeadlessHost host;
    Machine machine(host, drive.root());
    SharedValues values;
    WindowManager windows(machine, values);
    ScriptEngine engine(machine, windows, values);
    engine.launchFile("C:\\desk\\BOOT.BAS");
    ScriptSlot& slot = engine.slot(1);
    engine.stepScript();  // the marker line
    engine.stepScript();  // dim n%
    // One count-down takes a fixed number of statements; counted once, untimed.
    rewind(slot);
    int64_t perRun = 0;
    while (slot.programCounter != kRestLine) {
        engine.stepScript();
        ++perRun;
    }
    int64_t statements = 0;
    for (auto _ : state) {
        rewind(slot);
        for (int64_t i = 0; i < perRun; ++i) {
            engine.stepScript();
        }
        statements += perRun;
    }
    if (slot.programCounter != kRestLine || slot.intVarValues[1] != 0) {
        state.SkipWithError("the counter did not reach 0");
    }
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(statements);
}
BENCHMARK(BM_StepperCounterLoop)->Unit(benchmark::kMillisecond);

// Argument 1 turns the screensaver on, so that every pass without a key also reads the time
// of day for the idle test.
void BM_MainLoopCounterLoop(benchmark::State& state) {
    CounterDrive drive(state.range(0) == 1 ? Screensaver::On : Screensaver::Off);
    HeadlessOptions options;
    options.maxSeconds = 1e12;  // never stop the run inside the benchmark
    HeadlessHost host(options);
    Shell shell(host, drive.root());
    if (shell.startup()) {
        state.SkipWithError("the shell did not start");
        return;
    }
    shell.boot();
    shell.showDesktop();
    ScriptSlot& slot = shell.scripts.slot(1);
    if (slot.lineCount == 0) {
        state.SkipWithError("the boot script was not loaded");
        return;
    }
    while (slot.programCounter < kLoopStart) {
        shell.mainLoopPass();
    }
    int64_t statements = 0;
    for (auto _ : state) {
        rewind(slot);
        // Each count-down starts as after a key, so the idle time never reaches the
        // screensaver's however many runs the benchmark makes.
        shell.values.noteActivity(shell.machine.clock);
        // Whole passes as the shell's run makes them (back to back while nothing can arrive),
        // with the decision whether to wait;
        // once the script rests the shell would wait for input, so the count-down ends there.
        const uint64_t passesBefore = shell.passes();
        for (;;) {
            shell.mainLoopPasses();
            if (slot.programCounter == kRestLine) {
                break;
            }
            shell.waitIfIdle();
        }
        statements += static_cast<int64_t>(shell.passes() - passesBefore);
    }
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(statements);
}
BENCHMARK(BM_MainLoopCounterLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovrin
