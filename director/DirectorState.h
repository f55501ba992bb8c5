#pragma once
// The director state: what every behaviour learns about the run (is one in progress, how far the ball
// is, which level) and the two one-shot reports through which the ball ends a run. One object for the
// whole game, reached through GameDirector::state(). Its reflected names are the names the state dump
// and the content's documentation use.
#include <cstdint>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

struct DirectorState {
    NB_STRUCT(DirectorState)

    // A run is in progress: from the start tap until the director sees the run end.
    bool runInProgress = false;
    // The director has seen a completed run and the celebration is under way; no touch is recorded.
    bool celebrating = false;
    // One-shot report from the ball: the finish was touched. The director clears it when it handles it.
    bool finishReachedReport = false;
    // One-shot report from the ball: the run is lost. The director clears it when it handles it.
    bool runLostReport = false;
    // The run is lost and the ball is being knocked off the path; it no longer reacts to input.
    bool ballLost = false;
    // Path point the ball stands on or last left (0 at the start; the level length at the finish).
    float levelProgress = 0.f;
    // Path points before the end entry of the current level.
    float levelLength = 0.f;
    // levelProgress / levelLength, as the progress bar shows it.
    float progressFraction = 0.f;
    // The current level number, from 1; it keeps growing past the length of the level list.
    int32_t levelNumber = 0;
    // Coins earned in the current run (added to the stored total when the run's progress is saved).
    int32_t runCoins = 0;
    // The pointer is held down during play.
    bool pointerHeld = false;
    // Ball size for the follow camera's fallback offset (nothing sets it).
    float ballSize = 0.f;
    // World point that facing props turn towards (nothing sets it).
    Vec3 facingPoint{0.f};
    // Request to play the destroy effect once, and where.
    bool destroyEffectRequested = false;
    Vec3 destroyEffectPosition{0.f};
    // An end marker has been reached.
    bool endMarkerReached = false;
};

// What one director keeps of the current run and the saved progress, beside the shared state.
struct DirectorSession {
    NB_STRUCT(DirectorSession)

    // From the frame the director sees a run end until the next level set-up or retry: no tap starts a run.
    bool runEnding = false;
    // The stored length and stored progress of the current level, as the menu shows them.
    float storedLevelLength = 0.f;
    float storedLevelProgress = 0.f;
    // The day check at start-up found a new day.
    bool newDayStarted = false;
    // Retries since the last completed level.
    int32_t retriesSinceLastClear = 0;
};

}  // namespace nb
