// The kind of a host file as the shell's messages name it ("a FIFO", "a folder"), so that a
// refusal says what a path really is.
#pragma once

#include <sys/stat.h>

namespace dovrin {

inline const char* fileKindName(mode_t mode) {
    return S_ISREG(mode)    ? "a file"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISLNK(mode)  ? "a symbolic link"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
                            : "a device";
}

}  // namespace dovrin
