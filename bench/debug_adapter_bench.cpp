// Whole runs of dovrin-headless's counter loop (counted down from 30000, then the run ends
// with nothing left to wait for): without the debugger, under the debugger with no
// breakpoint, and under the debugger with a breakpoint on a line the loop never reaches, so
// that every statement is watched. The first two should take about the same time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "bench_drive.h"
#include "host/headless/debug_adapter.h"
#include "host/headless/headless_program.h"

namespace dovrin {
namespace {

const std::vector<std::string> kCounterScript = {
    "' Vyro_file counter", "dim n%",    "let n% = 30000", "again",
    "let n% dec 1",        "if n% > 0", "goto again",     "end_if",
};

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

// One session: launch, perhaps a breakpoint, and the disconnect once the run has ended.
void debugSession(const std::filesystem::path& drive, bool breakpoint) {
    int toAdapter[2];
    int fromAdapter[2];
    if (::pipe(toAdapter) != 0 || ::pipe(fromAdapter) != 0) {
        return;
    }
    std::string requests =
        framed(R"({"seq":1,"type":"request","command":"initialize","arguments":{}})") +
        framed(R"({"seq":2,"type":"request","command":"launch","arguments":{"drive":")" +
               drive.string() + R"("}})");
    if (breakpoint) {
        requests += framed(
            R"({"seq":3,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":"BOOT.BAS"},"breakpoints":[{"line":9}]}})");
    }
    requests += framed(R"({"seq":4,"type":"request","command":"configurationDone"})");
    writeAll(toAdapter[1], requests);
    std::thread editor([&] {
        std::string seen;
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(fromAdapter[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            seen.append(chunk, static_cast<std::size_t>(got));
            if (seen.find(R"("event":"terminated")") != std::string::npos) {
                writeAll(toAdapter[1],
                         framed(R"({"seq":5,"type":"request","command":"disconnect"})"));
                break;
            }
        }
    });
    DebugAdapter adapter(toAdapter[0], fromAdapter[1]);
    adapter.serve();
    editor.join();
    for (int fd : {toAdapter[0], toAdapter[1], fromAdapter[0], fromAdapter[1]}) {
        ::close(fd);
    }
}

// Argument 0: no debugger; 1: the debugger with no breakpoint; 2: with one never reached.
void BM_CounterRunUnderTheDebugger(benchmark::State& state) {
    BenchDrive drive;
    drive.write("dovrin.ini",
                {"12", "0", "0", "WALL.BMP", "ICON.ICO", "0", "5", "PROG.ICO", "0", "0"});
    drive.write("desk/BOOT.BAS", kCounterScript);
    HeadlessArguments arguments;
    arguments.driveFolder = drive.root().string();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            runHeadless(arguments);
        } else {
            debugSession(drive.root(), state.range(0) == 2);
        }
    }
}
BENCHMARK(BM_CounterRunUnderTheDebugger)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovrin
