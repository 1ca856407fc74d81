// Placeholder implementation; replaced by the real one.
#include "script/tokenizer.h"

namespace dovrin {

std::string_view scriptToken(std::string_view, int) { return {}; }
double numericValue(std::string_view) { return 0; }
int16_t roundToInt16(double) { return 0; }

}  // namespace dovrin
