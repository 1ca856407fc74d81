// Input and clock polls per second on the headless host: what every main-loop pass asks of
// the mouse driver, the keyboard and the clock while nothing is due.
#include <benchmark/benchmark.h>

#include <string>

#include "host/headless/headless_host.h"
#include "machine/clock.h"
#include "machine/host_link.h"
#include "machine/input_port.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace dovrin {
namespace {

void pollPass(benchmark::State& state) {
    HeadlessOptions options;
    options.maxSeconds = 1e12;
    HeadlessHost host(options);
    host.scheduleKey(1e11, KeyStroke{'a', 0});
    HostLink link(host);
    InputPort port(link);
    Keyboard keyboard(port);
    Clock clock(port);
    MouseDriver mouse(port);
    std::string key;  // as the main loop keeps lastKey
    for (auto _ : state) {
        benchmark::DoNotOptimize(mouse.mouseState());
        keyboard.pollKey(key);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(clock.secondsSinceMidnight());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pollPass);

}  // namespace
}  // namespace dovrin
