// The offer of a changed frame to the host.
#include "machine/frame_presenter.h"

namespace dovrin {

void FramePresenter::offer() {
    anyOffered_ = true;
    offeredSerial_ = display_.frameSerial();
    offeredVisible_ = mouse_.visible();
    offeredX_ = port_.mouseX();
    offeredY_ = port_.mouseY();
    ++framesOffered_;
    host_.presentFrame(display_.frameView(offeredVisible_, offeredX_, offeredY_));
}

}  // namespace dovrin
