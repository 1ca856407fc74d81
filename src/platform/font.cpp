// Placeholder implementation; replaced by the generated font tables.
#include "platform/font.h"

namespace dovrin {

uint8_t romFontRow(int, int) { return 0; }
uint8_t tallFontRow(int, int) { return 0; }

}  // namespace dovrin
