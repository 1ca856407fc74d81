// Placeholder implementation; replaced by the real one.
#include "platform/mouse_driver.h"

namespace dovrin {

int16_t MouseDriver::mouseReset() { return 0; }
void MouseDriver::mouseShow() {}
void MouseDriver::mouseHide() {}
MouseStatus MouseDriver::mouseState() { return {}; }

}  // namespace dovrin
