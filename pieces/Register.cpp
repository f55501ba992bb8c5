/*
 * Adds the level-piece component types to a ComponentRegistry in one call, moving pieces and plain
 * marker classes alike.
 */
#include "pieces/Register.h"

#include "pieces/BlockSetCarrier.h"
#include "pieces/ConstantSpinner.h"
#include "pieces/DestroyEffectPlayer.h"
#include "pieces/DestructionAnnouncer.h"
#include "pieces/DetachedParticles.h"
#include "pieces/DirectionSwitch.h"
#include "pieces/EndMarkerRemover.h"
#include "pieces/ExplodingGroup.h"
#include "pieces/FacingProp.h"
#include "pieces/FallingApartProp.h"
#include "pieces/FeverSpinner.h"
#include "pieces/GroupSpinner.h"
#include "pieces/GroupedPiece.h"
#include "pieces/HealDamageZone.h"
#include "pieces/LevelColourBox.h"
#include "pieces/LevelEndSpeeds.h"
#include "pieces/Markers.h"
#include "pieces/RollerSpinner.h"
#include "pieces/SideSlider.h"
#include "pieces/SwingingGate.h"
#include "pieces/ThrownDebris.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

// Each line names a concrete class, so a new piece needs its header included above as well as an
// add here.
void registerPiecesComponents(ComponentRegistry& r) {
    r.add<GroupedPiece>();
    r.add<GroupSpinner>();
    r.add<SideSlider>();
    r.add<SwingingGate>();
    r.add<ConstantSpinner>();
    // This class and the next four come from Markers.h and do nothing on their own; they are
    // registered because level content may carry them.
    r.add<VerticalAngleRotator>();
    r.add<FrontObjectMover>();
    r.add<ActivateAndDeactivateObstacle>();
    r.add<SteppedObstacle>();
    r.add<RowRotater>();
    // Block sets and rollers
    r.add<BlockSetCarrier>();
    r.add<RollerSpinner>();
    r.add<FeverSpinner>();
    r.add<StepMarker>();
    // Level-end pieces
    r.add<LevelEndSpeeds>();
    r.add<DestroyEffectPlayer>();
    r.add<DestructionAnnouncer>();
    r.add<DummyBallCarrier>();
    // Contact props and effects
    r.add<LevelColourBox>();
    r.add<FacingProp>();
    r.add<EndMarkerRemover>();
    r.add<DirectionSwitch>();
    r.add<FallingApartProp>();
    r.add<ExplodingGroup>();
    r.add<ThrownDebris>();
    r.add<DetachedParticles>();
    r.add<HealDamageZone>();
    // The last three are empty classes as well, kept in the list for content that names them.
    r.add<EachObjectMarker>();
    r.add<PlaceholderProp>();
    r.add<PlaceholderProp1>();
}

}  // namespace nb
