#pragma once

namespace nb {

// Real seconds since the application started, from the process's own steady clock. Unlike the engine's
// real time (which advances by the frame times it is given, so headless runs repeat exactly), this is
// the wall-clock time that passed, for reports such as how long start-up took.
double secondsSinceProcessStart();

}  // namespace nb
