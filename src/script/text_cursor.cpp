// Text at the text cursor of a kind-0 window: one 8-pixel cell a character, 9-pixel lines,
// wrapping at the right edge and scrolling the text area up at the bottom. "print" and the
// prompt of "input" both write through here.
#include "script/text_cursor.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

using text_cursor::kCellWidth;
using text_cursor::kGlyphOffsetX;
using text_cursor::kLineHeight;
using text_cursor::kLineStartX;
using text_cursor::saturatedSum;
namespace geometry = window_geometry;

constexpr int kTextColour = 15;
// The scroll goes through a temporary buffer of words 0 to 32000.
constexpr std::size_t kScrollBufferElements = 32001;

}  // namespace

void ScriptEngine::printAtCursor(std::string_view text, CursorLineEnd lineEnd) {
    const int position = windows_.focusedWindow;
    for (const char character : text) {
        WindowSlot& window = focusedSlot();
        windows_.drawText(saturatedSum(window.textX, kGlyphOffsetX), window.textY,
                          std::string_view(&character, 1), kTextColour, position);
        window.textX = saturatedSum(window.textX, kCellWidth);
        if (window.textX > window.width - geometry::kTextMargin) {
            window.textX = kLineStartX;
            window.textY = saturatedSum(window.textY, kLineHeight);
        }
        if (window.textY > window.height - geometry::kTextMargin) {
            scrollTextArea();
        }
    }
    if (lineEnd == CursorLineEnd::Yes) {
        WindowSlot& window = focusedSlot();
        window.textX = kLineStartX;
        window.textY = saturatedSum(window.textY, kLineHeight);
        if (window.textY > window.height - geometry::kTextMargin) {
            scrollTextArea();
        }
    }
}

void ScriptEngine::scrollTextArea() {
    WindowSlot& window = focusedSlot();
    DisplayDevice& display = machine_.display;
    const int left = window.left;
    const int top = window.top;
    // The text area below the title bar, without its first line, moves up by one line.
    const int sourceLeft = left + geometry::kClearInset;
    const int sourceRight = left + window.width - geometry::kClientInset;
    const int sourceTop = top + geometry::kScrollSourceTop;
    const int sourceBottom = top + window.height - geometry::kClientInset;
    const int destinationTop = top + geometry::kTextOriginY;

    ImageBuffer buffer;
    buffer.resize(kScrollBufferElements);
    machine_.mouse.mouseHide();
    if (sourceLeft <= sourceRight && sourceTop <= sourceBottom) {
        // The area of a 320x200 window fits the buffer at once. The desktop's is larger, so
        // it moves in bands of rows that each fit, from the top down: a band only lands on
        // rows that the bands before it have already read.
        const int widthPixels = sourceRight - sourceLeft + 1;
        const int totalRows = sourceBottom - sourceTop + 1;
        int bandRows = totalRows;
        while (bandRows > 1 && display.imageBytes(widthPixels, bandRows) > buffer.byteCapacity()) {
            --bandRows;
        }
        for (int row = 0; row < totalRows; row += bandRows) {
            const int lastRow = std::min(row + bandRows, totalRows) - 1;
            if (display.captureImage(sourceLeft, sourceTop + row, sourceRight, sourceTop + lastRow,
                                     buffer)) {
                display.putImage(sourceLeft, destinationTop + row, buffer, PutMode::Replace);
            }
        }
    }
    display.fillBox(sourceLeft, top + window.height - geometry::kScrollClearTop, sourceRight,
                    sourceBottom, 0);
    machine_.mouse.mouseShow();
    window.textX = kLineStartX;
    window.textY = saturatedSum(window.textY, -kLineHeight);
}

}  // namespace dovrin
