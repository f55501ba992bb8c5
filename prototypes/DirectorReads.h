#pragma once
// The director state the prototype mechanics read, in one place: they never write it.
#include "director/Player.h"

namespace nb::director {

// A run is in progress (from the start tap until the director sees the run end).
inline bool runInProgress() { return Player::m_IS_GAME_PLAYING; }
// The screen is held during a run (raised by the director's input step).
inline bool screenHeld() { return Player::m_IsMouseDown; }

}  // namespace nb::director
