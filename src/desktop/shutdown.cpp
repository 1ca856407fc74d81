// The orderly end of the desktop on Escape: darkened screen, message, empty tmp, text mode.
#include "desktop/shell.h"

namespace dovrin {

void Shell::shutdown() {
    DisplayDevice& display = machine.display;
    // The pointer is not shown again; the program ends.
    machine.mouse.mouseHide();
    for (int y = 0; y <= 478; y += 2) {
        display.drawLine(0, y, 639, y, 0);
    }
    machine.clock.sleepSeconds(2);
    display.setTextCursor(25, 30, TextCursorShape{true, 0, 7});
    display.printText("p l e a s e    w a i t . . .", LineEnd::Yes);
    machine.dos.deleteFiles(machine.dos.currentPath() + "\\tmp\\*.*");
    display.setDisplayMode(7);
    values.programEnded = true;
    exitReason_ = ExitReason::Shutdown;
}

}  // namespace dovrin
