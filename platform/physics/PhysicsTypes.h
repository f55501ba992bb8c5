#pragma once
// Value types shared by the physics components, the reports and the queries.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Aabb.h"
#include "platform/math/Math.h"

namespace nb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// How Rigidbody::addForce / addTorque interpret their vector. For a body of mass m and a step dt the
// velocity changes by: Force F -> F*dt/m, Acceleration a -> a*dt, Impulse J -> J/m, VelocityChange v -> v.
// Force and Acceleration act over the next step only (add them every step for a lasting push).
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

// Axes a body may not move along or turn about, in world axes. Bit values follow the common layout
// (1 is unused) so numbers written in content stay meaningful.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a | b; }
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a & b; }
// True when every flag of `f` is set in `c`.
constexpr bool hasFlags(RigidbodyConstraints c, RigidbodyConstraints f) { return (c & f) == f; }

// Whether a dynamic body may fall asleep once it has come to rest. A sleeping body costs nothing and
// hears no stay reports of its collisions; NeverSleep keeps it simulated (and heard) while at rest.
enum class SleepMode : uint8_t { Default, NeverSleep };

// Whether a query reports trigger colliders. UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggers : uint8_t { UseGlobal, Ignore, Collide };

// One point of a contact, seen from the side that receives the report: `normal` points from the other
// collider towards this one, `separation` is negative while the two overlap.
struct ContactPoint {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float separation = 0.f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a behaviour's onCollisionEnter/Stay/Exit receives. Every pointer names the OTHER side. The
// pointers and `contacts` are valid during the call only: contacts is a view into a buffer the physics
// system reuses every step (copy what you keep). Exit reports carry no contacts.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // its body, or null for a static collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;    // the other collider's transform
    // Velocity of the other body minus this one's, both taken before the step that found the contact
    // (so a ball landing on the floor at 5 m/s sees (0, 5, 0)).
    Vec3 relativeVelocity{0.f};
    // Sum of the contact impulses the solver applied to this side during the step (N*s).
    Vec3 impulse{0.f};
    std::span<const ContactPoint> contacts;
};

struct RaycastHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
};

template <>
struct EnumNames<SleepMode> {
    static constexpr std::array<std::string_view, 2> names{"Default", "NeverSleep"};
};

}  // namespace nb
