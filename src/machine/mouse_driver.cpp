// The mouse driver's reset, show and hide functions; the state, read in every main-loop
// pass, is in the header so that it inlines.
#include "machine/mouse_driver.h"

#include <limits>

namespace dovrin {

int16_t MouseDriver::mouseReset() {
    counter_ = -1;
    // The driver answers AX = FFFFh when it is installed; callers test for non-zero.
    return port_.host().mousePresent() ? int16_t{-1} : int16_t{0};
}

void MouseDriver::mouseShow() {
    if (counter_ < 0) {
        ++counter_;
    }
}

void MouseDriver::mouseHide() {
    // The counter saturates rather than wrapping round to a visible pointer.
    if (counter_ > std::numeric_limits<int16_t>::min()) {
        --counter_;
    }
}

}  // namespace dovrin
