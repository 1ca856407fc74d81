// The cost of drawing in mode 12: capture and put of a window rectangle, a "print" that
// scrolls a kind-0 window, filled circles and the start-up fill of the screen, and a raise
// with five windows open beside the bare file traffic of that raise.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/shared_values.h"
#include "pixel_fill_reference.h"
#include "script/script_engine.h"
#include "windows/window_manager.h"

namespace dovrin {
namespace {

// A drive folder with desk and tmp, removed afterwards.
class DrawingDrive : public BenchDrive {
public:
    void writeScript(const char* name, const std::vector<std::string>& lines) const {
        write(std::string("desk/") + name, lines);
    }
};

// A machine in mode 12 with a busy screen, the window manager and the script engine.
struct DrawingDesk {
    DrawingDrive drive;
    HeadlessHost host;
    Machine machine{host, drive.root()};
    SharedValues values;
    WindowManager windows{machine, values};
    ScriptEngine engine{machine, windows, values};

    DrawingDesk() {
        host.setEchoMessages(false);
        machine.display.setDisplayMode(DisplayMode::High16Colours);
        windows.setDesktopEntry();
        uint32_t state = 12345;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                state = state * 1103515245u + 12345u;
                machine.display.setPixel(x, y, static_cast<int>(state >> 28));
            }
        }
    }
};

void BM_CaptureWindowRectangle(benchmark::State& state) {
    DrawingDesk desk;
    ImageBuffer buffer;
    buffer.resize(ImageBuffer::kWindowElements);
    for (auto _ : state) {
        desk.machine.display.captureImage(150, 130, 470, 330, buffer);
        benchmark::DoNotOptimize(buffer.words().data());
    }
}
BENCHMARK(BM_CaptureWindowRectangle)->Unit(benchmark::kMicrosecond);

// Argument 0 replaces the pixels, 1 combines them by exclusive-or.
void BM_PutWindowRectangle(benchmark::State& state) {
    DrawingDesk desk;
    ImageBuffer buffer;
    buffer.resize(ImageBuffer::kWindowElements);
    desk.machine.display.captureImage(10, 20, 330, 220, buffer);
    const PutMode mode = state.range(0) == 0 ? PutMode::Replace : PutMode::ExclusiveOr;
    for (auto _ : state) {
        desk.machine.display.putImage(150, 130, buffer, mode);
        benchmark::DoNotOptimize(desk.machine.display.pixels().data());
    }
}
BENCHMARK(BM_PutWindowRectangle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One "print" a round (with its label and goto) in a full kind-0 area, so that every line end
// scrolls it: argument 0 a 320x200 window, 1 the desktop (a script printing while the desktop
// has the focus).
void BM_PrintThatScrolls(benchmark::State& state) {
    DrawingDesk desk;
    desk.drive.writeScript("PRINT.BAS",
                           {"' Vyro_file print", "again", "print scrolled", "goto again"});
    desk.engine.launchFile("C:\\desk\\PRINT.BAS");
    const int position = state.range(0) == 0 ? 1 : 0;
    if (position == 1) {
        desk.windows.openWindow(WindowKind::Text, 10, 10, 320, 200, "print", 1);
    }
    desk.engine.stepScript();  // the marker line
    // Fill the area's lines first (19 in the window, 52 on the desktop).
    for (int i = 0; i < 60 * 3; ++i) {
        desk.engine.stepScript();
    }
    const int16_t fullY = desk.windows.windows[static_cast<std::size_t>(position)].textY;
    for (auto _ : state) {
        desk.engine.stepScript();
        desk.engine.stepScript();
        desk.engine.stepScript();
    }
    if (desk.windows.windows[static_cast<std::size_t>(position)].textY != fullY) {
        state.SkipWithError("the text area did not scroll on every print");
    }
}
BENCHMARK(BM_PrintThatScrolls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A circle outline and its fill, as "circle" with a fill flag draws it.
void BM_FilledCircle(benchmark::State& state) {
    DrawingDesk desk;
    const int radius = static_cast<int>(state.range(0));
    DisplayDevice& display = desk.machine.display;
    int colour = 1;
    for (auto _ : state) {
        colour = colour % 15 + 1;
        display.drawCircle(320, 240, radius, colour);
        display.floodFill(320, 240, colour, colour);
    }
}
BENCHMARK(BM_FilledCircle)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same outline and fill with the fill of one pixel at a time that the run fill replaced,
// on a copy of the screen restored (untimed) before every round.
void BM_FilledCirclePixelFill(benchmark::State& state) {
    DrawingDesk desk;
    const int radius = static_cast<int>(state.range(0));
    DisplayDevice& display = desk.machine.display;
    display.drawCircle(320, 240, radius, 1);
    const std::vector<uint8_t> outlined = display.pixels();
    std::vector<uint8_t> picture = outlined;
    for (auto _ : state) {
        state.PauseTiming();
        picture = outlined;
        state.ResumeTiming();
        display.drawCircle(320, 240, radius, 1);
        pixelAtATimeFill(picture, display.width(), display.height(), 320, 240, 1);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_FilledCirclePixelFill)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

// The start-up fill of a black screen with colour 3; every second round fills the cyan
// screen back with 0, which costs the same.
void BM_StartupScreenFill(benchmark::State& state) {
    DrawingDesk desk;
    DisplayDevice& display = desk.machine.display;
    display.clearScreen();
    int colour = 3;
    for (auto _ : state) {
        display.floodFill(0, 0, colour, colour);
        colour = colour == 3 ? 0 : 3;
    }
}
BENCHMARK(BM_StartupScreenFill)->Unit(benchmark::kMicrosecond);

// Five windows open; the bottom one is raised again and again (12 files written, 12 read).
void BM_RaiseWithFiveWindows(benchmark::State& state) {
    DrawingDesk desk;
    for (int16_t n = 1; n <= 5; ++n) {
        desk.windows.openWindow(WindowKind::Text, 10, 10, 320, 200, "w", n);
    }
    for (auto _ : state) {
        desk.values.moveFocus(1);
        desk.windows.raiseFocusedWindow();
    }
    desk.values.moveFocus(desk.values.windowCount());
}
BENCHMARK(BM_RaiseWithFiveWindows)->Unit(benchmark::kMicrosecond);

// Only the files of that raise: 12 memory-image files of 32975 bytes written and 12 read.
// Argument 0 goes through the DOS services as the raise does (names resolved on the drive);
// 1 reads and writes the host files directly, written over in place as those services write
// them: the memory-and-syscall limit.
void BM_RaiseFileTrafficOnly(benchmark::State& state) {
    DrawingDesk desk;
    const std::vector<uint8_t> bytes(32975, 0x5A);
    std::vector<uint8_t> readBack(bytes.size());
    const bool direct = state.range(0) == 1;
    for (int n = 0; n < 6; ++n) {
        desk.machine.dos.writeWholeFile("C:\\tmp\\file " + std::to_string(n), bytes);
    }
    for (auto _ : state) {
        for (int n = 0; n < 12; ++n) {
            const std::string name = "file " + std::to_string(n % 6);
            if (!direct) {
                desk.machine.dos.writeWholeFile("C:\\tmp\\" + name, bytes);
                benchmark::DoNotOptimize(desk.machine.dos.readWholeFile("C:\\tmp\\" + name));
                continue;
            }
            const std::filesystem::path path = desk.drive.root() / "tmp" / name;
            {
                std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
            }
            std::ifstream in(path, std::ios::binary);
            in.read(reinterpret_cast<char*>(readBack.data()),
                    static_cast<std::streamsize>(readBack.size()));
            benchmark::DoNotOptimize(readBack.data());
        }
    }
}
BENCHMARK(BM_RaiseFileTrafficOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dovrin
