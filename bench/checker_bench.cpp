// dovrin-check on a full script of 61 lines (15 variables, loops, blocks, prints, drawing and
// a few faults to report): the check alone, and the program as an editor's save runs it,
// from its start to its exit status, which should stay well under 10 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "bench_drive.h"
#include "script/script_checker.h"

extern char** environ;

namespace dovrin {
namespace {

std::vector<std::string> fullScript() {
    std::vector<std::string> lines{"' Vyro_file full", "newwin 0 10 10 Full"};
    for (int i = 0; i < 14; ++i) {
        lines.push_back("dim v" + std::to_string(i) + "%");
    }
    lines.push_back("dim s$");
    while (lines.size() < 57) {
        const std::string n = std::to_string(lines.size());
        lines.push_back("top" + n);
        lines.push_back("let v1% inc 1");
        lines.push_back("circle v1% 50 10 14 1");
        lines.push_back("if v1% < 10");
        lines.push_back("goto top" + n);
        lines.push_back("end_if");
    }
    lines.push_back("Print s$");
    lines.push_back("let v2% = v1% * 3");
    lines.push_back("goto nowhere");
    lines.push_back("end");
    lines.resize(61, "beep");
    return lines;
}

void BM_CheckScript(benchmark::State& state) {
    const std::vector<std::string> lines = fullScript();
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkScript(lines));
    }
}
BENCHMARK(BM_CheckScript)->Unit(benchmark::kMicrosecond);

void BM_CheckProgram(benchmark::State& state) {
    BenchDrive drive;
    drive.write("desk/FULL.BAS", fullScript());
    std::string program = DOVRIN_CHECK_PROGRAM;
    std::string file = (drive.root() / "desk/FULL.BAS").string();
    std::string quiet = "--quiet";
    char* argv[] = {program.data(), quiet.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start dovrin-check");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_CheckProgram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovrin
