// Placeholder implementation; replaced by the real one.
#include "platform/bitmap_text.h"

namespace dovrin {

void drawBitmapText(DisplayDevice&, MouseDriver&, TextOrigin, int16_t, int16_t, std::string_view,
                    int) {}

}  // namespace dovrin
