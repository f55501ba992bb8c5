#include "platform/time/ProcessClock.h"

#include <chrono>

namespace nb {
namespace {

// Taken while the program's statics are set up, before main runs.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

double secondsSinceProcessStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

}  // namespace nb
