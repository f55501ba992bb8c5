#pragma once
// A body moved by the physics simulation (or, when kinematic, by code).
//
// Units: metres, kilograms, seconds; angular velocities in DEGREES per second (the engine's angle
// unit), torques in N*m. Drag follows the engine's rule: every step the velocity is multiplied by
// 1 / (1 + drag * step) after the step's forces and gravity are added (angularDrag likewise), so a
// falling body tends to g / drag.
//
// The body's shape gathers the live colliders on its object and on child objects that have no body of
// their own. Its centre of mass is the volume-weighted centre of those shapes; the transform keeps
// following the object's own origin. A body with no solid collider still moves (a moving trigger).

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Owned.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;

// Content writes constraints as a number, a flag name or a list of flag names.
NB_DECLARE_FIELD_TYPE(nb::RigidbodyConstraints)

namespace nb {

class Physics;
class Collider;

class Rigidbody final : public Component {
    NB_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;
    // Bodies added in play (pieces set loose) take their memory from blocks kept for reuse;
    // Physics::reserveBodies fills the pool when a level loads.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;  // Rigidbody is final: every block is of its size
    static void reservePool(size_t freeBlocks);

    float mass() const { return mass_; }
    void setMass(float kg);  // values below 1e-6 kg are raised to it
    float drag() const { return drag_; }
    void setDrag(float d);  // negative values count as 0
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    // A kinematic body ignores forces and gravity and follows its transform (or movePosition /
    // moveRotation); it pushes dynamic bodies and reports triggers, but meets no static collider.
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool on);
    RigidbodyConstraints constraints() const { return constraints_; }
    // Frozen axes keep their position / rotation from then on; clearing flags frees the body at once
    // (and wakes it).
    void setConstraints(RigidbodyConstraints c);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // degrees per second, world axes
    void setAngularVelocity(Vec3 degreesPerSecond);
    Vec3 worldCenterOfMass() const;

    // Applied at the next step (see ForceMode for the amounts). Wakes the body.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // Torque: Force in N*m, Impulse in N*m*s, Acceleration in degrees/s^2, VelocityChange in degrees/s.
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A force at a world point: the force on the centre of mass plus the torque it makes there.
    void addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // A push away from `centre`. Fall-off is linear: strength * (1 - d / radius) with d the distance from
    // `centre` to the centre of mass, nothing at d >= radius (radius <= 0: no fall-off). The direction is
    // taken from a point `upwardsModifier` metres BELOW the centre, which tilts the push upwards. Acts
    // through the centre of mass (no spin).
    void addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // Where the body is at the next step. A kinematic body travels there during the step (pushing
    // what is in the way); a dynamic body is placed there keeping its velocity.
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);

    // Content field "sleepMode": "Default" or "NeverSleep". Kinematic bodies never sleep anyway.
    SleepMode sleepMode() const { return sleepMode_; }
    void setSleepMode(SleepMode m);

    bool isSleeping() const;
    void wakeUp();
    void sleep();  // stops the body and lets it sleep until something touches it (NeverSleep: only stops it)

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;
    friend class ContactReports;
    void settingsChanged();

    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    SleepMode sleepMode_ = SleepMode::Default;

    // Runtime state, owned by the physics system while registered.
    Physics* system_ = nullptr;
    Owned<btRigidBody> body_;
    Owned<btCompoundShape> compound_;
    std::vector<Collider*> solids_;    // compound children, in child order
    std::vector<Collider*> triggers_;  // trigger colliders that ride along
    int32_t index_ = -1;
    uint32_t stamp_ = 0;
    Vec3 centerOfMass_{0.f};  // centre of mass in the object's rotated frame, relative to its origin
    bool usesCompound_ = false;
    bool shapeDirty_ = true;
    bool inWorld_ = false;
    bool appliedKinematic_ = false;
    float appliedMass_ = 0.f;
    RigidbodyConstraints appliedConstraints_ = RigidbodyConstraints::None;
    SleepMode appliedSleepMode_ = SleepMode::Default;
    bool wasActive_ = false;

    // Kept while not registered, applied when the body is made.
    Vec3 pendingVelocity_{0.f};
    Vec3 pendingAngularVelocity_{0.f};  // radians per second

    // Accumulated for the next step.
    Vec3 force_{0.f}, acceleration_{0.f}, impulse_{0.f}, velocityChange_{0.f};
    Vec3 torque_{0.f}, angularAcceleration_{0.f}, angularImpulse_{0.f}, angularVelocityChange_{0.f};  // radians
    bool hasPending_ = false;
    bool hasMovePosition_ = false, hasMoveRotation_ = false, moved_ = false;
    Vec3 movePosition_{0.f};
    Quat moveRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 preStepVelocity_{0.f};
};

}  // namespace nb
