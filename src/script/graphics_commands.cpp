// The drawing statements "circle", "pset", "line", "cls", "wait" and "screen", which draw in
// the focused window in coordinates relative to its top-left corner.
#include <string_view>

#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

namespace {

constexpr int kLastColour = 15;  // the 16-colour palette of the desktop's mode

// Raises a value below low to low, then lowers a value above high to high. Unlike std::clamp
// this is defined for every pair of bounds, even in a window of negative size.
int limit(int value, int low, int high) {
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
    return value;
}

int clampColour(int colour) {
    return limit(colour, 0, kLastColour);
}

}  // namespace

WindowSlot& focusedSlot(const StatementContext& context) {
    const int position = context.values.focusedWindow();
    if (position < 0 || position >= WindowManager::kPositions) {
        return context.windows.windows[0];
    }
    return context.windows.windows[static_cast<std::size_t>(position)];
}

void beginDrawing(const StatementContext& context) {
    context.machine.mouse.mouseHide();
    WindowSlot& window = focusedSlot(context);
    if (window.retraceWait == 1) {
        window.retraceWait = 0;
        context.machine.display.waitVerticalRetrace();
    }
}

void endDrawing(const StatementContext& context) {
    context.machine.mouse.mouseShow();
}

Outcome runCircle(StatementContext& context, const Statement& statement) {
    const WindowSlot& window = focusedSlot(context);
    int x = numericArgument(context, statement, 2);
    int y = numericArgument(context, statement, 3);
    int radius = numericArgument(context, statement, 4);
    const int colour = clampColour(numericArgument(context, statement, 5));
    const int16_t fill = numericArgument(context, statement, 6);

    // The centre is kept a radius away from the edges with the radius as written; only then
    // is the radius itself limited, so a large circle may still reach outside the window.
    if (radius > x) {
        x = radius;
    }
    if (window.width - radius < x) {
        x = window.width - radius;
    }
    if (radius > y) {
        y = radius;
    }
    if (window.height - radius < y) {
        y = window.height - radius;
    }
    if (radius < 0) {
        radius = 0;
    }
    if (radius > window.height / 2.0) {
        radius = roundToInt16(window.height / 2.0);
    }

    const int centreX = window.left + x;
    const int centreY = window.top + y;
    beginDrawing(context);
    context.machine.display.drawCircle(centreX, centreY, radius, colour);
    if (fill != 0) {
        context.machine.display.floodFill(centreX, centreY, colour, colour);
    }
    endDrawing(context);
    return Outcome::Advance;
}

Outcome runPset(StatementContext& context, const Statement& statement) {
    const WindowSlot& window = focusedSlot(context);
    if (window.kind != WindowKind::Canvas) {
        return Outcome::Advance;
    }
    // A coordinate is the window's corner plus a variable's value, or plus the number the
    // token spells, the sum rounded (so 0.5 and 1.5 land on the even pixel of the window).
    const auto coordinate = [&](int token, int16_t origin) {
        if (const int variable = intVariableOf(context, statement, token); variable != 0) {
            return origin + context.currentSlot().intVarValues[static_cast<std::size_t>(variable)];
        }
        return static_cast<int>(roundToInt16(origin + tokenValue(statement, token)));
    };
    const int x = limit(coordinate(2, window.left), window.left, window.left + window.width);
    const int y = limit(coordinate(3, window.top), window.top, window.top + window.height);
    const int colour = clampColour(numericArgument(context, statement, 4));

    beginDrawing(context);
    context.machine.display.setPixel(x, y, colour);
    endDrawing(context);
    return Outcome::Advance;
}

LineMode lineModeOf(std::string_view mode) {
    if (mode == "b" || mode == "B") {
        return LineMode::Box;
    }
    if (mode == "bf" || mode == "BF" || mode == "bF" || mode == "Bf") {
        return LineMode::FilledBox;
    }
    return LineMode::Line;
}

Outcome runLine(StatementContext& context, const Statement& statement) {
    const WindowSlot& window = focusedSlot(context);
    const int x1 = limit(numericArgument(context, statement, 2), 0, window.width);
    const int y1 = limit(numericArgument(context, statement, 3), 0, window.height);
    const int x2 = limit(numericArgument(context, statement, 4), 0, window.width);
    const int y2 = limit(numericArgument(context, statement, 5), 0, window.height);
    const int colour = clampColour(numericArgument(context, statement, 6));
    const std::string mode = stringArgument(context, statement, 7);

    const int left = window.left;
    const int top = window.top;
    beginDrawing(context);
    const LineMode drawn = lineModeOf(mode);
    if (drawn == LineMode::Box) {
        context.machine.display.drawBox(left + x1, top + y1, left + x2, top + y2, colour);
    } else if (drawn == LineMode::FilledBox) {
        context.machine.display.fillBox(left + x1, top + y1, left + x2, top + y2, colour);
    } else {
        context.machine.display.drawLine(left + x1, top + y1, left + x2, top + y2, colour);
    }
    endDrawing(context);
    return Outcome::Advance;
}

Outcome runCls(StatementContext& context, const Statement&) {
    const WindowSlot& window = focusedSlot(context);
    namespace geometry = window_geometry;
    const int left = window.left;
    const int top = window.top;
    const int right = window.left + window.width;
    const int bottom = window.top + window.height;
    const int inset = geometry::kClearInset;
    beginDrawing(context);
    switch (window.kind) {
        case WindowKind::Text:
            context.machine.display.fillBox(left + inset, top + geometry::kClearTop, right - inset,
                                            bottom - inset, 0);
            break;
        case WindowKind::Panel:
            context.machine.display.fillBox(left + inset, top + geometry::kClearTop, right - inset,
                                            bottom - inset, 7);
            break;
        case WindowKind::Canvas:
            context.machine.display.fillBox(left, top, right, bottom, 0);
            break;
        default:
            break;
    }
    endDrawing(context);
    return Outcome::Advance;
}

Outcome runWait(StatementContext& context, const Statement& statement) {
    // Only the exact port and bit of the retrace test are understood.
    if (statement.token(2) == "&h3da" && numericValue(statement.token(3)) == 8) {
        focusedSlot(context).retraceWait = 1;
    }
    return Outcome::Advance;
}

Outcome runScreen(StatementContext& context, const Statement& statement) {
    if (statement.token(2) == "13") {
        context.windows.toggleFullScreen();
    }
    return Outcome::Advance;
}

}  // namespace dovrin::statements
