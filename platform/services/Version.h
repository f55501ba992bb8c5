#pragma once
// The application's version string, as the build sets it (NB_VERSION, from the CMake project version).

#include <string_view>

#ifndef NB_VERSION
#error "NB_VERSION must be defined by the build (the platform target defines it)"
#endif

namespace nb {

constexpr std::string_view appVersion() { return NB_VERSION; }

}  // namespace nb
