// Text at the text cursor of a kind-0 window: one 8-pixel cell a character, 9-pixel lines,
// wrapping at the right edge and scrolling the text area up at the bottom. "print" and the
// prompt of "input" both write through here.
#include "script/text_cursor.h"

#include <cstddef>
#include <string_view>

#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

namespace {

using text_cursor::kCellWidth;
using text_cursor::kGlyphOffsetX;
using text_cursor::kLineHeight;
using text_cursor::kLineStartX;
using text_cursor::saturatedSum;
namespace geometry = window_geometry;

constexpr int kTextColour = 15;
// The scroll is measured against a temporary buffer of words 0 to 32000.
constexpr std::size_t kScrollBufferBytes = 2 * 32001;

}  // namespace

void printAtCursor(const StatementContext& context, std::string_view text, CursorLineEnd lineEnd) {
    const int position = context.values.focusedWindow();
    for (const char character : text) {
        WindowSlot& window = focusedSlot(context);
        context.windows.drawText(saturatedSum(window.textX, kGlyphOffsetX), window.textY,
                                 std::string_view(&character, 1), kTextColour, position);
        window.textX = saturatedSum(window.textX, kCellWidth);
        if (window.textX > window.width - geometry::kTextMargin) {
            window.textX = kLineStartX;
            window.textY = saturatedSum(window.textY, kLineHeight);
        }
        if (window.textY > window.height - geometry::kTextMargin) {
            scrollTextArea(context);
        }
    }
    if (lineEnd == CursorLineEnd::Yes) {
        WindowSlot& window = focusedSlot(context);
        window.textX = kLineStartX;
        window.textY = saturatedSum(window.textY, kLineHeight);
        if (window.textY > window.height - geometry::kTextMargin) {
            scrollTextArea(context);
        }
    }
}

void scrollTextArea(const StatementContext& context) {
    WindowSlot& window = focusedSlot(context);
    DisplayDevice& display = context.machine.display;
    const int left = window.left;
    const int top = window.top;
    // The text area below the title bar, without its first line, moves up by one line.
    const int sourceLeft = left + geometry::kClearInset;
    const int sourceRight = left + window.width - geometry::kClientInset;
    const int sourceTop = top + geometry::kScrollSourceTop;
    const int sourceBottom = top + window.height - geometry::kClientInset;
    const int destinationTop = top + geometry::kTextOriginY;

    context.machine.mouse.mouseHide();
    if (sourceLeft <= sourceRight && sourceTop <= sourceBottom) {
        // The rows move straight on the screen, as a capture into the temporary buffer and a
        // put would move them. The desktop's area is larger than the buffer and would move in
        // bands of rows that each fit, from the top down; a band only lands on rows that the
        // bands before it have read, so the bands give the same picture as one move. Only a
        // row too wide for the buffer would move nothing.
        const int widthPixels = sourceRight - sourceLeft + 1;
        if (display.imageBytes(widthPixels, 1) <= kScrollBufferBytes) {
            display.moveImage(sourceLeft, sourceTop, sourceRight, sourceBottom, sourceLeft,
                              destinationTop);
        }
    }
    display.fillBox(sourceLeft, top + window.height - geometry::kScrollClearTop, sourceRight,
                    sourceBottom, 0);
    context.machine.mouse.mouseShow();
    window.textX = kLineStartX;
    window.textY = saturatedSum(window.textY, -kLineHeight);
}

}  // namespace dovrin::statements
