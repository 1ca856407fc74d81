// The orderly end of the shell: darkened screen, message, empty \tmp, last display mode.
#include "windows/shutdown_sequence.h"

#include <string_view>

#include "platform/machine.h"

namespace dovrin {

namespace {

constexpr std::string_view kWaitMessage = "p l e a s e    w a i t . . .";
constexpr int kWaitMessageRow = 25;
constexpr int kWaitMessageColumn = 30;
constexpr double kPauseSeconds = 2;

}  // namespace

void runShutdownSequence(Machine& machine, ShutdownKind kind) {
    DisplayDevice& display = machine.display;
    machine.mouse.mouseHide();
    for (int y = 0; y <= 478; y += 2) {
        display.drawLine(0, y, 639, y, 0);
    }
    machine.clock.sleepSeconds(kPauseSeconds);
    if (kind == ShutdownKind::SystemStatement) {
        display.clearScreen();
    }
    display.setTextCursor(kWaitMessageRow, kWaitMessageColumn, TextCursorShape{true, 0, 7});
    display.printText(kWaitMessage, LineEnd::Yes);
    machine.dos.deleteFiles(machine.dos.currentPath() + "\\tmp\\*.*");
    display.setDisplayMode(kind == ShutdownKind::SystemStatement ? 0 : 7);
}

}  // namespace dovrin
