// Laying a message into the bars beside the picture.
#include "host/sdl/message_bar.h"

#include <algorithm>

namespace dovrin {

namespace {

constexpr int kMarginPixels = 4;       // between the text and the bar's edges, at scale 1
constexpr int kLineHeight = 10;        // font pixels a line, the 8 of a glyph and a gap
constexpr int kNarrowestSideBar = 16;  // characters a left bar must hold to take a message

// The message cut into lines of at most `perLine` characters.
std::vector<std::string> wrap(std::string_view message, int perLine) {
    std::vector<std::string> lines;
    const auto width = static_cast<std::size_t>(perLine);
    for (std::size_t at = 0; at < message.size(); at += width) {
        lines.emplace_back(message.substr(at, width));
    }
    return lines;
}

}  // namespace

std::optional<BarText> layMessageInBars(std::string_view message, int outputWidth, int outputHeight,
                                        const ViewRect& view) {
    if (message.empty()) {
        return std::nullopt;
    }
    // The text grows with the picture, one font pixel a VGA pixel at most.
    const int pictureScale = std::max(1, view.height / kBaseViewHeight);
    const int below = outputHeight - (view.y + view.height);
    const int left = view.x;
    enum class Bar { Below, Left };
    BarText text;
    Bar bar = Bar::Below;
    int barTop = 0;
    int barHeight = 0;
    int barWidth = 0;
    if (below >= kLineHeight + kMarginPixels) {
        text.scale = std::clamp((below - kMarginPixels) / kLineHeight, 1, pictureScale);
        barTop = view.y + view.height;
        barHeight = below;
        barWidth = outputWidth;
    } else if (left >= kNarrowestSideBar * 8 + 2 * kMarginPixels) {
        // A larger scale only where the bar still holds twice the narrowest line.
        text.scale =
            std::clamp((left - 2 * kMarginPixels) / (kNarrowestSideBar * 8 * 2), 1, pictureScale);
        bar = Bar::Left;
        barHeight = outputHeight;
        barWidth = left;
    } else {
        return std::nullopt;
    }
    const int margin = kMarginPixels * text.scale;
    const int perLine = (barWidth - 2 * margin) / (8 * text.scale);
    const int lineRoom = (barHeight - margin) / (kLineHeight * text.scale);
    if (perLine <= 0 || lineRoom <= 0) {
        return std::nullopt;
    }
    text.lines = wrap(message, perLine);
    if (text.lines.size() > static_cast<std::size_t>(lineRoom)) {
        text.lines.resize(static_cast<std::size_t>(lineRoom));
    }
    const int linesHeight = static_cast<int>(text.lines.size()) * kLineHeight * text.scale;
    text.x = margin;
    // Below the picture the text starts at the bar's top; in a side bar it ends at its foot.
    text.y = bar == Bar::Left ? outputHeight - margin - linesHeight : barTop + margin;
    return text;
}

}  // namespace dovrin
