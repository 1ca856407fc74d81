// Drawing the picture through a renderer or into the window's own pixels.
#include "host/sdl/window_canvas.h"

#include <algorithm>
#include <cstring>

namespace dovrin {

// Puts a picture on an SDL window in one of two ways, settled once in the constructor: through an
// accelerated renderer and its texture, or straight into the window surface. show sends each
// picture down the path chosen, and renderer_ being null is what marks the second. On the surface
// path, paintRuns draws just the changed runs when the pixel format and the scale allow it;
// otherwise the window is filled, scaled and sent whole. The texture, the wrapped picture surface
// and the square lists are kept from one show to the next.
WindowCanvas::WindowCanvas(SDL_Window* window) : window_(window) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        // The software renderer draws into the window's pixels too, but presents the whole
        // window every time; the host does better drawing there itself.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (renderer_ == nullptr && SDL_GetWindowSurface(window_) == nullptr) {
        throw WindowError(std::string("cannot draw in the window: ") + SDL_GetError());
    }
}

WindowCanvas::~WindowCanvas() {
    // Freeing the wrapper leaves the picture's pixels alone, as they belong to the caller. The
    // texture goes before the renderer it was made from.
    if (source_ != nullptr) {
        SDL_FreeSurface(source_);
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
}

OutputSize WindowCanvas::outputSize() const {
    OutputSize size;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
    } else if (const SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        size.width = surface->w;
        size.height = surface->h;
    }
    return size;
}

void WindowCanvas::show(const PictureView& picture, const std::vector<RowRun>& runs,
                        bool pictureWhole, bool windowWhole, const ViewRect& view,
                        const std::vector<SDL_Rect>& squares) {
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // The renderer path takes no windowWhole, since it redraws the window at every show.
    if (renderer_ != nullptr) {
        showThroughRenderer(picture, runs, pictureWhole, view, squares);
    } else {
        showInWindow(picture, runs, windowWhole, view, squares);
    }
}

void WindowCanvas::showThroughRenderer(const PictureView& picture, const std::vector<RowRun>& runs,
                                       bool pictureWhole, const ViewRect& view,
                                       const std::vector<SDL_Rect>& squares) {
    if (texture_ == nullptr || textureWidth_ != picture.width || textureHeight_ != picture.height) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     picture.width, picture.height);
        textureWidth_ = picture.width;
        textureHeight_ = picture.height;
        // A new texture has no defined contents, so the runs alone would leave the rest of it
        // unset.
        pictureWhole = true;
    }
    if (texture_ == nullptr) {
        return;
    }
    // Bytes from one picture row to the next. It holds for a single run too, as SDL steps through
    // the source by it.
    const int pitch = picture.width * static_cast<int>(sizeof(uint32_t));
    if (pictureWhole) {
        SDL_UpdateTexture(texture_, nullptr, picture.pixels, pitch);
    } else {
        for (const RowRun& run : runs) {
            // right is the run's last pixel, not one past it: left 3 and right 5 make a width of
            // 3.
            const SDL_Rect rect{run.left, run.y, run.right - run.left + 1, 1};
            SDL_UpdateTexture(
                texture_, &rect,
                picture.pixels + static_cast<std::size_t>(run.y) * picture.width + run.left, pitch);
        }
    }
    // What a renderer presented is gone: the window is drawn whole every time.
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderFillRects(renderer_, squares.data(), static_cast<int>(squares.size()));
    SDL_RenderPresent(renderer_);
}

void WindowCanvas::showInWindow(const PictureView& picture, const std::vector<RowRun>& runs,
                                bool windowWhole, const ViewRect& view,
                                const std::vector<SDL_Rect>& squares) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return;
    }
    const SDL_PixelFormat& format = *surface->format;
    // True when a surface pixel has the picture's own layout, 0xRRGGBB in 32 bits without alpha,
    // so that paintRuns can copy pixels unconverted.
    const bool sameFormat = format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 &&
                            format.Gmask == 0xFF00 && format.Bmask == 0xFF && format.Amask == 0;
    // The quotient is rounded down, so both sides are checked against it. A 640x480 picture in a
    // 1280x960 view has scale 2 and passes; a 320x200 one in 640x480 also gives 2, but 2 * 200 is
    // 400, not 480, and it is drawn whole. The bounds matter because paintRuns writes without
    // clipping.
    const int scale = view.width / picture.width;
    const bool wholeScale = scale >= 1 && view.width == scale * picture.width &&
                            view.height == scale * picture.height && view.x >= 0 && view.y >= 0 &&
                            view.x + view.width <= surface->w && view.y + view.height <= surface->h;
    if (!windowWhole && sameFormat && wholeScale) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return;
        }
        paintRuns(*surface, picture, runs, view, scale);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        // The list is empty when no run changed, and then nothing needs to reach the screen.
        if (!rects_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
        return;
    }
    // The picture as a surface of its own, remade only when it moved or changed its size.
    if (source_ == nullptr || source_->pixels != picture.pixels || source_->w != picture.width ||
        source_->h != picture.height) {
        if (source_ != nullptr) {
            SDL_FreeSurface(source_);
        }
        // The surface points at the caller's pixels and copies nothing, so new contents at the
        // same address show without remaking it. The const_cast is there for SDL's signature; the
        // surface is only read from, as the source of the blit.
        source_ = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(picture.pixels), picture.width, picture.height, 32,
            picture.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (source_ != nullptr) {
        // Not const, because SDL_BlitScaled writes the clipped rectangle back into it.
        SDL_Rect target{view.x, view.y, view.width, view.height};
        SDL_BlitScaled(source_, nullptr, surface, &target);
    }
    SDL_FillRects(surface, squares.data(), static_cast<int>(squares.size()),
                  SDL_MapRGB(surface->format, 255, 255, 255));
    SDL_UpdateWindowSurface(window_);
}

// Expects the runs ordered by row and, within a row, from left to right; joining squares relies on
// it. At scale 2 in a view at (0, 0), a run from 10 to 12 on row 4 gives the square {20, 8, 6, 2},
// and the same run on row 5 makes its height 4.
void WindowCanvas::paintRuns(SDL_Surface& surface, const PictureView& picture,
                             const std::vector<RowRun>& runs, const ViewRect& view, int scale) {
    rects_.clear();
    rowAbove_.clear();
    row_.clear();
    auto* const base = static_cast<uint8_t*>(surface.pixels);
    const auto pitch = static_cast<std::size_t>(surface.pitch);
    // Not -1: row 0 would then count as following a row that was painted.
    int lastY = -2;
    std::size_t above = 0;  // the next square of the row above to match
    for (const RowRun& run : runs) {
        if (run.y != lastY) {
            // Squares can grow only from the row directly above; after a gap there is nothing to
            // join.
            if (run.y == lastY + 1) {
                rowAbove_.swap(row_);
            } else {
                rowAbove_.clear();
            }
            row_.clear();
            above = 0;
            lastY = run.y;
        }
        const int width = run.right - run.left + 1;
        const int outX = view.x + run.left * scale;
        const int outY = view.y + run.y * scale;
        const auto bytes = static_cast<std::size_t>(width * scale) * sizeof(uint32_t);
        uint8_t* const first =
            base + static_cast<std::size_t>(outY) * pitch + static_cast<std::size_t>(outX) * 4;
        const uint32_t* source =
            picture.pixels + static_cast<std::size_t>(run.y) * picture.width + run.left;
        if (scale == 1) {
            std::memcpy(first, source, bytes);
        } else {
            auto* out = reinterpret_cast<uint32_t*>(first);
            for (int x = 0; x < width; ++x) {
                out = std::fill_n(out, scale, source[x]);
            }
        }
        // The first output row is finished, so the other scale - 1 rows are copies of it.
        for (int row = 1; row < scale; ++row) {
            std::memcpy(first + static_cast<std::size_t>(row) * pitch, first, bytes);
        }

        // Squares that start left of this run cannot match later runs either, which start further
        // right, so above only moves forward and each row is matched in one pass.
        while (above < rowAbove_.size() && rects_[rowAbove_[above]].x < outX) {
            ++above;
        }
        if (above < rowAbove_.size()) {
            SDL_Rect& square = rects_[rowAbove_[above]];
            if (square.x == outX && square.w == width * scale) {
                square.h += scale;
                // The grown square is handed on under its old index, so a run on the next row can
                // extend it again. Indices stay valid when rects_ reallocates, where pointers
                // would not.
                row_.push_back(rowAbove_[above]);
                ++above;
                continue;
            }
        }
        row_.push_back(rects_.size());
        rects_.push_back(SDL_Rect{outX, outY, width * scale, scale});
    }
}

}  // namespace dovrin
