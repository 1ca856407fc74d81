// Creating a GIF file with the usual file mode.
#include "host/common/gif_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace dovrin {

GifFileType* createGifFile(const std::filesystem::path& path, int& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = E_GIF_ERR_OPEN_FAILED;
        return nullptr;
    }
    // The encoder owns the descriptor from here on and closes it with the file.
    GifFileType* file = EGifOpenFileHandle(descriptor, &error);
    if (file == nullptr) {
        ::close(descriptor);
    }
    return file;
}

}  // namespace dovrin
