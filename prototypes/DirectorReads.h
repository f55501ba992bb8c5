#pragma once
// The director state the prototype mechanics read, in one place: they never write it.
#include "director/GameDirector.h"

namespace nb::director {

// A run is in progress (from the start tap until the director sees the run end).
inline bool runInProgress() { return GameDirector::state().runInProgress; }
// The screen is held during a run (raised by the director's input step).
inline bool screenHeld() { return GameDirector::state().pointerHeld; }

}  // namespace nb::director
