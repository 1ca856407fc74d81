// The handlers of the statements, one free function a keyword over the statement context,
// grouped by file: control_flow.cpp ("end"), graphics_commands.cpp, text_commands.cpp,
// sound_commands.cpp and window_commands.cpp. The keyword table in stepper.cpp points at them;
// "dim", "let", "if" and "goto" are decoded into instructions that the stepper runs itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/statement_context.h"

namespace dovrin {

struct WindowSlot;

// Whether text printed at a window's text cursor ends its line.
enum class CursorLineEnd { Yes, No };

namespace statements {

// Language core.
Outcome runEnd(StatementContext& context, const Statement& statement);
// Graphics.
Outcome runCircle(StatementContext& context, const Statement& statement);
Outcome runPset(StatementContext& context, const Statement& statement);
Outcome runLine(StatementContext& context, const Statement& statement);
Outcome runCls(StatementContext& context, const Statement& statement);
Outcome runWait(StatementContext& context, const Statement& statement);
Outcome runScreen(StatementContext& context, const Statement& statement);
// Text and input.
Outcome runPrint(StatementContext& context, const Statement& statement);
Outcome runInput(StatementContext& context, const Statement& statement);
Outcome runInkey(StatementContext& context, const Statement& statement);
Outcome runSleep(StatementContext& context, const Statement& statement);
// Sound.
Outcome runBeep(StatementContext& context, const Statement& statement);
Outcome runSound(StatementContext& context, const Statement& statement);
Outcome runPlay(StatementContext& context, const Statement& statement);
Outcome runPlayNokia(StatementContext& context, const Statement& statement);
// Windows and the system.
Outcome runNewwin(StatementContext& context, const Statement& statement);
Outcome runSystem(StatementContext& context, const Statement& statement);

// What "line" draws for its mode: a line, a box, or a filled box (graphics_commands.cpp).
enum class LineMode : uint8_t { Line, Box, FilledBox };
LineMode lineModeOf(std::string_view mode);

// Helpers of the drawing and text statements (graphics_commands.cpp).
// The window at focusedWindow (the desktop entry when the number is out of range).
WindowSlot& focusedSlot(const StatementContext& context);
// The frame around every drawing: hides the pointer and takes the focused window's pending
// retrace wait; endDrawing shows the pointer again.
void beginDrawing(const StatementContext& context);
void endDrawing(const StatementContext& context);
// Draws text at the focused window's text cursor, wrapping and scrolling, then ends the line
// when asked (text_cursor.cpp).
void printAtCursor(const StatementContext& context, std::string_view text, CursorLineEnd lineEnd);
// Moves the text area of the focused window up one line and clears the bottom line.
void scrollTextArea(const StatementContext& context);

}  // namespace statements
}  // namespace dovrin
