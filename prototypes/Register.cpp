/*
 * Adds the prototype component classes to the registry the caller passes in, one call per class.
 * The class is given as a template argument, so its header has to be included above.
 */
#include "prototypes/Register.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "prototypes/AudioManager.h"
#include "prototypes/BlinkController.h"
#include "prototypes/BouncingBall.h"
#include "prototypes/CirclingBody.h"
#include "prototypes/Explosion.h"
#include "prototypes/FacingPart.h"
#include "prototypes/HairController.h"
#include "prototypes/HammerRunner.h"
#include "prototypes/Health.h"
#include "prototypes/JumpShaper.h"
#include "prototypes/LaserAttack.h"
#include "prototypes/LaunchArc.h"
#include "prototypes/Markers.h"
#include "prototypes/NumberedBox.h"
#include "prototypes/Opponent.h"
#include "prototypes/ProjectileLauncher.h"
#include "prototypes/RowSpinner.h"
#include "prototypes/RunStarter.h"
#include "prototypes/RunnerPace.h"
#include "prototypes/ShaftMover.h"
#include "prototypes/ShooterMovement.h"
#include "prototypes/ShufflingParts.h"
#include "prototypes/ShuttlingMarble.h"
#include "prototypes/TapLaunchedBody.h"
#include "prototypes/ThrownFigure.h"
#include "prototypes/TiltingBase.h"
#include "prototypes/VerticalLaunchArc.h"
#include "prototypes/Wardrobe.h"

namespace nb {

void registerPrototypeComponents(ComponentRegistry& r) {
    r.add<HammerRunner>();
    // The name a class declares for itself can differ from its C++ name: this one declares
    // "BOX_Controller".
    r.add<NumberedBox>();
    r.add<ThrownFigure>();
    r.add<GroundProbe>();
    r.add<BouncingBall>();
    r.add<JumpShaper>();
    r.add<ShuttlingMarble>();
    r.add<TapLaunchedBody>();
    r.add<Opponent>();
    r.add<CirclingBody>();
    r.add<HostageHolder>();
    // Only the two concrete arcs are added. Their shared base LaunchArcBase leaves finishArc pure
    // virtual, so no object of it can be made.
    r.add<LaunchArc>();
    r.add<VerticalLaunchArc>();
    r.add<ProjectileLauncher>();
    r.add<RunStarter>();
    r.add<RunnerPace>();
    r.add<ShooterMovement>();
    r.add<LaserAttack>();
    r.add<Health>();
    r.add<Explosion>();
    r.add<AudioManager>();
    r.add<Wardrobe>();
    r.add<HairController>();
    r.add<BlinkController>();
    // Comes from Markers.h, like GroundProbe and HostageHolder above; it has a field but overrides
    // no callbacks.
    r.add<ActionStorage>();
    r.add<ShaftMover>();
    r.add<ShufflingParts>();
    r.add<TiltingBase>();
    r.add<RowSpinner>();
    r.add<FacingPart>();
    // From here to the end come the classes with neither fields nor callbacks, also from
    // Markers.h. No code refers to their members, so this list is where they are put to use.
    r.add<ShaftPlayerBall>();
    r.add<PlayerBullet>();
    r.add<EnemyBullet>();
    r.add<EnemyRotator>();
    r.add<FeverBullet>();
    r.add<PreDestroyerGenerator>();
    r.add<GoldenBallLevelComplete>();
    r.add<PlayerEnterTrigger>();
    r.add<PlayerShaftRotator>();
    r.add<PreDestroyerCollect>();
    r.add<TargetObject>();
    r.add<WallCharacter>();
}

}  // namespace nb
