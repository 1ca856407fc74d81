// Where the window host draws its picture. With a renderer of the graphics card the picture
// goes to a texture, which every show draws whole. Where only software rendering is to be
// had, the host draws straight into the window's own pixels instead, which keep what they
// showed: a show then scales only the runs that changed and hands only their squares to the
// screen, so a picture that changes in a few points costs a few points.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/sdl/picture_changes.h"
#include "host/sdl/view_geometry.h"

namespace dovrin {

// The window or the renderer could not be made.
class WindowError : public std::runtime_error {
public:
    explicit WindowError(const std::string& message) : std::runtime_error(message) {}
};

// A composed picture, 0xRRGGBB a pixel, row by row.
struct PictureView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct OutputSize {
    int width = 0;
    int height = 0;
};

class WindowCanvas {
public:
    // Throws WindowError when the window can be drawn in neither way.
    explicit WindowCanvas(SDL_Window* window);
    ~WindowCanvas();
    WindowCanvas(const WindowCanvas&) = delete;
    WindowCanvas& operator=(const WindowCanvas&) = delete;

    // The window's size in output pixels.
    OutputSize outputSize() const;

    // Whether the host draws into the window's own pixels (no renderer).
    bool drawsIntoWindow() const { return renderer_ == nullptr; }

    // Shows the picture in `view`, of which `runs` changed since the last show (every pixel
    // when pictureWhole). Only the runs are drawn when the window keeps what it showed and
    // need not be drawn whole; otherwise the whole window is drawn: black around the
    // picture and, in white, the squares.
    void show(const PictureView& picture, const std::vector<RowRun>& runs, bool pictureWhole,
              bool windowWhole, const ViewRect& view, const std::vector<SDL_Rect>& squares);

private:
    void showThroughRenderer(const PictureView& picture, const std::vector<RowRun>& runs,
                             bool pictureWhole, const ViewRect& view,
                             const std::vector<SDL_Rect>& squares);
    void showInWindow(const PictureView& picture, const std::vector<RowRun>& runs, bool windowWhole,
                      const ViewRect& view, const std::vector<SDL_Rect>& squares);
    // Scales the runs into the surface at `scale` output pixels a picture pixel and notes the
    // squares they cover in rects_, a run below one of the same extent growing its square.
    void paintRuns(SDL_Surface& surface, const PictureView& picture,
                   const std::vector<RowRun>& runs, const ViewRect& view, int scale);

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    SDL_Surface* source_ = nullptr;  // the picture, for a whole show into the window
    // The squares of the last paint and, while it runs, those of the row above and the
    // current row (indices into rects_); kept between shows so that a show allocates nothing.
    std::vector<SDL_Rect> rects_;
    std::vector<std::size_t> rowAbove_;
    std::vector<std::size_t> row_;
};

}  // namespace dovrin
