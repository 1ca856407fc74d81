// What every program prints for --version: its name with the build's version, then the
// licence (whose text is the LICENSE file, and the package's copyright file).
#pragma once

#include <string>

#ifndef DOVRIN_VERSION
#define DOVRIN_VERSION "unknown"
#endif

namespace dovrin {

inline constexpr const char* kLicenseLine = "License: MIT";

inline std::string versionText(const std::string& program) {
    return program + " " + DOVRIN_VERSION + "\n" + kLicenseLine + "\n";
}

}  // namespace dovrin
