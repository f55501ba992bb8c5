/*
 * Passes on the director's pointerHeld flag, read afresh on each call.
 */
#include "prototypes/DirectorReads.h"

#include "director/GameDirector.h"

namespace nb::director {

bool screenHeld() { return GameDirector::state().pointerHeld; }

}  // namespace nb::director
