// What changed in the picture since the window last showed it: the runs of pixels of a row
// that the window must draw again. A picture whose size or palette changed, or that was
// never shown, is changed whole. Frames are taken in through take(), which copies only the
// runs that changed and notes them, so that a show colours only those.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/changed_runs.h"
#include "host/common/picture.h"

namespace dovrin {

class PictureChanges {
public:
    // Brings `latest` (the frame taken last) to `view`, copying only the runs of pixels that
    // changed, and notes them for the next update. Between two updates, a frame's pixels must
    // change only through take().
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
    // What the picture last shown was composed from, besides its pixels.
    struct Shown {
        int width = 0;
        int height = 0;
        std::array<std::array<uint8_t, 3>, 256> palette{};
        bool pointerVisible = false;
        int16_t pointerX = 0;
        int16_t pointerY = 0;
    };

    void markPointerRows(const FrameCopy& frame);
    // Adds the runs of the last take to those taken since the last update.
    void joinFreshRuns();

    Shown shown_;
    // The runs that take() changed since the last update, by row and then left edge; those of
    // the last take while they are joined to them.
    std::vector<RowRun> taken_;
    std::vector<RowRun> fresh_;
    std::vector<RowRun> joined_;
    bool takenWhole_ = true;  // take() replaced the frame whole since the last update
    std::vector<uint8_t> pointerRows_;
    std::vector<RowRun> runs_;
    std::array<uint32_t, 256> colours_{};
    bool whole_ = true;
};

}  // namespace dovrin
