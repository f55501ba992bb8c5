#pragma once
// The director state the prototype mechanics read, in one place: they never write it.
#include "pieces/DirectorLink.h"  // runInProgress(): a run is in progress, from the start tap until the run ends

namespace nb::director {

// The screen is held during a run (raised by the director's input step).
bool screenHeld();

}  // namespace nb::director
