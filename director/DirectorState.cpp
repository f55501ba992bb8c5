/*
 * Binds the members of the two director structs to the strings under which reflection knows them;
 * no game logic runs here.
 */
#include "director/DirectorState.h"

#include "platform/core/Reflect.h"

namespace nb {

void DirectorState::reflect(TypeBuilder<DirectorState>& t) {
    // A member can be renamed freely, but its string must stay. m_IS_LEVEL_COMPLETE stays true
    // while the celebration runs; m_LEVEL_COMPLETED is the one-shot report that sets it off.
    t.field("m_IS_GAME_PLAYING", &DirectorState::runInProgress)
        .field("m_IS_LEVEL_COMPLETE", &DirectorState::celebrating)
        .field("m_LEVEL_COMPLETED", &DirectorState::finishReachedReport)
        .field("isDestroyFlag", &DirectorState::runLostReport)
        .field("m_PlayerDestroyActivated", &DirectorState::ballLost)
        .field("m_CurrentLevelProgress", &DirectorState::levelProgress)
        .field("m_CurrentLevelLength", &DirectorState::levelLength)
        .field("m_ProgressPercentage", &DirectorState::progressFraction)
        .field("m_LEVEL_INDEX", &DirectorState::levelNumber)
        .field("m_CoinScoreValue", &DirectorState::runCoins)
        .field("m_IsMouseDown", &DirectorState::pointerHeld)
        .field("_Player_SIZE", &DirectorState::ballSize)
        .field("m_StartPosition", &DirectorState::facingPoint)
        .field("is_DestroyEffectActivated", &DirectorState::destroyEffectRequested)
        .field("destroyEffectPosition", &DirectorState::destroyEffectPosition)
        .field("m_IsEndStarted", &DirectorState::endMarkerReached);
}

void DirectorSession::reflect(TypeBuilder<DirectorSession>& t) {
    // m_LastPlayedLevelLength holds a progress, not a length: the director fills it from the
    // LAST_PLAYED_LEVEL_LENGTH_ key, and m_LevelLength from LEVEL_LENGTH_.
    t.field("isDestroyingOrLevelCompletingGame", &DirectorSession::runEnding)
        .field("m_LevelLength", &DirectorSession::storedLevelLength)
        .field("m_LastPlayedLevelLength", &DirectorSession::storedLevelProgress)
        .field("isDayOnceStatus", &DirectorSession::newDayStarted)
        .field("retryBossLevelCount", &DirectorSession::retriesSinceLastClear);
}

}  // namespace nb
