#pragma once
// Classes without behaviour that authored prototype content carries for their fields.
#include <functional>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsTypes.h"

namespace nb {

// Where a figure's feet meet the ground: a downward probe's settings for the runner.
class GroundProbe : public Behaviour {
    NB_COMPONENT_NAMED(GroundProbe, "PlayerCenterOnGround")
public:
    Handle<GameObject> mainPlayer;
    RaycastHit hitInfo;  // the last probe's hit (run-time only)
    LayerMask ground;    // the layers that count as ground
    float distance = 0.25f;
};

// Holds a hostage figure; the target is authored for content that wants it.
class HostageHolder : public Behaviour {
    NB_COMPONENT_NAMED(HostageHolder, "HostageScript")
public:
    Handle<GameObject> target;
};

// Holds one parameterless callback for authored events; nothing in the game makes or calls one.
class ActionStorage : public Behaviour {
    NB_COMPONENT_NAMED(ActionStorage, "ActionStorage")
public:
    std::function<void()> action;  // empty by default; code only (not content)
};

// Markers of the shaft and cylinder family: authored content carries them, no code reads them.
class ShaftPlayerBall : public Behaviour {
    NB_COMPONENT_NAMED(ShaftPlayerBall, "PlayerBall")
};
class PlayerBullet : public Behaviour {
    NB_COMPONENT_NAMED(PlayerBullet, "BulletScript")
};
class EnemyBullet : public Behaviour {
    NB_COMPONENT_NAMED(EnemyBullet, "EnemyBullet")
};
class EnemyRotator : public Behaviour {
    NB_COMPONENT_NAMED(EnemyRotator, "EnemyRotator")
};
class FeverBullet : public Behaviour {
    NB_COMPONENT_NAMED(FeverBullet, "FeverBullet")
};
class PreDestroyerGenerator : public Behaviour {
    NB_COMPONENT_NAMED(PreDestroyerGenerator, "GeneratePreDestroyer")
};
class GoldenBallLevelComplete : public Behaviour {
    NB_COMPONENT_NAMED(GoldenBallLevelComplete, "GoldenBallLevelComplete")
};
class PlayerEnterTrigger : public Behaviour {
    NB_COMPONENT_NAMED(PlayerEnterTrigger, "PlayerEnterTrigger")
};
class PlayerShaftRotator : public Behaviour {
    NB_COMPONENT_NAMED(PlayerShaftRotator, "PlayerShaftRotator")
};
class PreDestroyerCollect : public Behaviour {
    NB_COMPONENT_NAMED(PreDestroyerCollect, "PreDestroyerCollect")
};
class TargetObject : public Behaviour {
    NB_COMPONENT_NAMED(TargetObject, "TargetObject")
};
class WallCharacter : public Behaviour {
    NB_COMPONENT_NAMED(WallCharacter, "WallCharacterScript")
};

}  // namespace nb
