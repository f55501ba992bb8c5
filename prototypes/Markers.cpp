/*
 * Defines the marker components and lists the fields that authored content can set on them.
 * GroundProbe and HostageHolder have such fields, while the rest have empty reflect bodies. No
 * method here does work at run time.
 */
#include "prototypes/Markers.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(GroundProbe)
NB_DEFINE_COMPONENT(HostageHolder)
NB_DEFINE_COMPONENT(ActionStorage)
NB_DEFINE_COMPONENT(ShaftPlayerBall)
NB_DEFINE_COMPONENT(PlayerBullet)
NB_DEFINE_COMPONENT(EnemyBullet)
NB_DEFINE_COMPONENT(EnemyRotator)
NB_DEFINE_COMPONENT(FeverBullet)
NB_DEFINE_COMPONENT(PreDestroyerGenerator)
NB_DEFINE_COMPONENT(GoldenBallLevelComplete)
NB_DEFINE_COMPONENT(PlayerEnterTrigger)
NB_DEFINE_COMPONENT(PlayerShaftRotator)
NB_DEFINE_COMPONENT(PreDestroyerCollect)
NB_DEFINE_COMPONENT(TargetObject)
NB_DEFINE_COMPONENT(WallCharacter)

void GroundProbe::reflect(TypeBuilder<GroundProbe>& t) {
    // The quoted names are the content's keys and may differ from the members, as m_MainPlayer
    // does from mainPlayer; renaming a member is free, renaming a key is not. hitInfo is not
    // listed, so a probe's result stays out of the content.
    t.field("m_MainPlayer", &GroundProbe::mainPlayer)
        .field("ground", &GroundProbe::ground)
        .field("distance", &GroundProbe::distance);
}

void HostageHolder::reflect(TypeBuilder<HostageHolder>& t) { t.field("m_Target", &HostageHolder::target); }

// The component macro in the header declares reflect for these classes too, so the definition is
// here even with no field to list.
void ActionStorage::reflect(TypeBuilder<ActionStorage>&) {}
void ShaftPlayerBall::reflect(TypeBuilder<ShaftPlayerBall>&) {}
void PlayerBullet::reflect(TypeBuilder<PlayerBullet>&) {}
void EnemyBullet::reflect(TypeBuilder<EnemyBullet>&) {}
void EnemyRotator::reflect(TypeBuilder<EnemyRotator>&) {}
void FeverBullet::reflect(TypeBuilder<FeverBullet>&) {}
void PreDestroyerGenerator::reflect(TypeBuilder<PreDestroyerGenerator>&) {}
void GoldenBallLevelComplete::reflect(TypeBuilder<GoldenBallLevelComplete>&) {}
void PlayerEnterTrigger::reflect(TypeBuilder<PlayerEnterTrigger>&) {}
void PlayerShaftRotator::reflect(TypeBuilder<PlayerShaftRotator>&) {}
void PreDestroyerCollect::reflect(TypeBuilder<PreDestroyerCollect>&) {}
void TargetObject::reflect(TypeBuilder<TargetObject>&) {}
void WallCharacter::reflect(TypeBuilder<WallCharacter>&) {}

}  // namespace nb
