// Creating a GIF file for writing. The GIF library's own EGifOpenFileName creates its files
// readable by their owner only; recordings are made to be shared, so they get the usual mode
// (0666 less the umask), as the PNG screenshots do.
#pragma once

#include <gif_lib.h>

#include <filesystem>

namespace dovrin {

// The new, empty file at `path` opened for the GIF encoder; nullptr, with the library's error
// code in `error`, when it cannot be created.
GifFileType* createGifFile(const std::filesystem::path& path, int& error);

}  // namespace dovrin
