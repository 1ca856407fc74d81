// The orderly end of the shell: darkened screen, message, empty \tmp, last display mode.
#include "windows/shutdown_sequence.h"

#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "machine/screen_geometry.h"

namespace dovrin {

namespace {

constexpr std::string_view kWaitMessage = "p l e a s e    w a i t . . .";
constexpr int kWaitMessageRow = 25;
constexpr int kWaitMessageColumn = 30;
constexpr double kPauseSeconds = 2;

}  // namespace

void runShutdownSequence(Machine& machine, ShutdownKind kind) {
    DisplayDevice& display = machine.display;
    machine.sound.silence();
    machine.mouse.mouseHide();
    // Every other row of the desktop's screen goes black, from the top one.
    for (int y = 0; y < screen_geometry::kLastRow; y += 2) {
        display.drawLine(0, y, screen_geometry::kLastColumn, y, 0);
    }
    machine.clock.sleepSeconds(kPauseSeconds);
    if (kind == ShutdownKind::SystemStatement) {
        display.clearScreen();
    }
    display.setTextCursor(kWaitMessageRow, kWaitMessageColumn, TextCursorShape{true, 0, 7});
    display.printText(kWaitMessage, LineEnd::Yes);
    // The message is shown while tmp is emptied, and stays on a window host's screen to the
    // end, since no picture is offered after it.
    machine.clock.beforeWait();
    emptyTmpFolder(machine);
    display.setDisplayMode(kind == ShutdownKind::SystemStatement ? DisplayMode::Text
                                                                 : DisplayMode::Low16Colours);
}

void emptyTmpFolder(Machine& machine) {
    DosServices& dos = machine.dos;
    std::vector<std::string> leftBehind;
    dos.deleteFiles(dos.currentPath() + "\\tmp\\*.*", &leftBehind);
    if (leftBehind.empty()) {
        return;
    }
    std::string names;
    for (const std::string& name : leftBehind) {
        names += (names.empty() ? "" : ", ") + name;
    }
    machine.host.showMessage("dovrin: " + std::to_string(leftBehind.size()) + " file(s) of " +
                             dos.hostPathForMessage(dos.currentPath() + "\\tmp") +
                             " could not be deleted and stay behind: " + names);
}

}  // namespace dovrin
