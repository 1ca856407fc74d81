// The statements "newwin", which opens a 320x200 window owned by the running script, and
// "system", which darkens the screen, empties \tmp and ends the shell.
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

constexpr std::string_view kShutdownMessage = "p l e a s e    w a i t . . .";
constexpr int kShutdownMessageRow = 25;
constexpr int kShutdownMessageColumn = 30;
constexpr double kShutdownPauseSeconds = 2;

}  // namespace

Outcome ScriptEngine::runNewwin(const Statement& statement) {
    // Plain numbers: a variable's name reads 0 here. The title is one token as written.
    const int16_t kind = roundToInt16(numericValue(statement.token(2)));
    const int16_t left = roundToInt16(numericValue(statement.token(3)));
    const int16_t top = roundToInt16(numericValue(statement.token(4)));
    const std::string title(statement.token(5));
    windows_.windowRequest("open", kind, left, top, WindowManager::kWindowWidth,
                           WindowManager::kWindowHeight, title, values_.currentScript);
    return Outcome::Advance;
}

Outcome ScriptEngine::runSystem(const Statement&) {
    DisplayDevice& display = machine_.display;
    // The pointer stays hidden: the shell does not come back to the desktop.
    machine_.mouse.mouseHide();
    for (int y = 0; y <= 478; y += 2) {
        display.drawLine(0, y, 639, y, 0);
    }
    machine_.clock.sleepSeconds(kShutdownPauseSeconds);
    display.clearScreen();
    display.setTextCursor(kShutdownMessageRow, kShutdownMessageColumn, TextCursorShape{true, 0, 7});
    display.printText(kShutdownMessage, LineEnd::Yes);
    machine_.dos.deleteFiles(machine_.dos.currentPath() + "\\tmp\\*.*");
    display.setDisplayMode(0);
    values_.programEnded = true;
    // The program counter stays: nothing of the script runs again.
    return Outcome::Stay;
}

}  // namespace dovrin
