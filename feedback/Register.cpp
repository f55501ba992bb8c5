/*
 * Adds the feedback component types to the registry the caller passes in, first the text,
 * frame-rate and time services, then the optional game-feel behaviours.
 */
#include "feedback/Register.h"

#include "feedback/BallFeel.h"
#include "feedback/FinishCoins.h"
#include "feedback/FloatingText.h"
#include "feedback/FloatingTextComponent.h"
#include "feedback/FramesPerSecond.h"
#include "feedback/InterfaceSounds.h"
#include "feedback/LabelFacesCamera.h"
#include "feedback/LevelFade.h"
#include "feedback/MusicLoop.h"
#include "feedback/PauseOverlay.h"
#include "feedback/TimeManager.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

// Types are listed by hand: a new feedback component needs its header included above and its own
// line here, besides the NB_DEFINE_COMPONENT in its source.
void registerFeedbackComponents(ComponentRegistry& r) {
    r.add<FloatingText>();
    r.add<FloatingTextComponent>();
    r.add<FramesPerSecond>();
    r.add<TimeManager>();
    // Game feel that content attaches; the game's rules never need them.
    r.add<BallFeel>();
    r.add<FinishCoins>();
    r.add<InterfaceSounds>();
    r.add<LabelFacesCamera>();
    r.add<LevelFade>();
    r.add<MusicLoop>();
    r.add<PauseOverlay>();
}

}  // namespace nb
