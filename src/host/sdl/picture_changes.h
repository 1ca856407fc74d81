// What changed in the picture since the window last showed it: the runs of pixels of a row
// that the window must draw again. A picture whose size or palette changed, or that was
// never shown, is changed whole. Frames are taken in through take(), which copies only the
// stretch of each row that changed and notes it, so that a show looks only there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/picture.h"

namespace dovrin {

// The pixels left..right (inclusive) of row y.
struct RowRun {
    int y = 0;
    int left = 0;
    int right = 0;
};

class PictureChanges {
public:
    // Brings `latest` (the frame taken last) to `view`, copying of each row only the stretch
    // from its first changed pixel to its last, and notes those stretches for the next update.
    // Between two updates, a frame's pixels must change only through take().
    void take(const FrameView& view, FrameCopy& latest);
    // Brings `rgb` (the picture last composed from the frame shown before, or anything when
    // the picture is changed whole) to composePicture(frame) by colouring only what changed,
    // and returns what changed; `whole` says the picture changed whole (the runs then cover
    // every row). The frame becomes the one shown.
    const std::vector<RowRun>& update(const FrameCopy& frame, std::vector<uint32_t>& rgb);
    bool whole() const { return whole_; }
    // The next update changes the picture whole.
    void forget() { shown_.width = 0; }

private:
    // The pixels left..right of a row that take() changed since the last update; none when
    // right < left.
    struct Stretch {
        int left = 0;
        int right = -1;
    };

    void markPointerRows(const FrameCopy& frame);
    // The runs of row y that changed from `before` to `now`.
    void addChangedRuns(int y, const uint8_t* now, const uint8_t* before, std::size_t width);

    FrameCopy shown_;
    std::vector<Stretch> taken_;  // per row of the frame taken
    bool takenWhole_ = true;      // take() replaced the frame whole since the last update
    std::vector<uint8_t> pointerRows_;
    std::vector<RowRun> runs_;
    std::array<uint32_t, 256> colours_{};
    bool whole_ = true;
};

}  // namespace dovrin
