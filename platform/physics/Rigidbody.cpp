/*
 * Decodes constraint flags from content, recycles the memory of bodies, and connects the
 * component's state to Bullet through the physics system. onEnable asks that system to add the
 * body and onDisable has it removed; settings stay in plain fields, and settingsChanged passes
 * them on only while system_ is set. Velocities go straight to Bullet once a body exists and wait
 * in the pending fields until then. Forces, torques and move targets are only recorded here, with
 * flags marking that something waits for the next step.
 */
#include "platform/physics/Rigidbody.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Physics.h"

namespace nb {

// ---- constraints in content -------------------------------------------------------------------------------

namespace {
struct ConstraintName {
    std::string_view name;
    RigidbodyConstraints value;
};
// The order matters: FieldCodec::write walks indices 1 to 6 as the single-axis flags, so None must
// stay first and the combined names must stay after the six.
constexpr std::array<ConstraintName, 10> kConstraintNames{{
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
}};

RigidbodyConstraints constraintNamed(const Json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a constraint name, found " + jsonTypeName(j));
    const std::string s = j.get<std::string>();
    for (const auto& n : kConstraintNames)
        if (n.name == s) return n.value;
    std::string all;
    for (const auto& n : kConstraintNames) all += (all.empty() ? "" : ", ") + std::string(n.name);
    ctx.fail("unknown constraint \"" + s + "\" (one of: " + all + ")");
    return RigidbodyConstraints::None;
}
}  // namespace

template <>
struct FieldCodec<RigidbodyConstraints, void> {
    static std::string describe() { return "constraints (a number, a flag name or a list of flag names)"; }
    static void read(RigidbodyConstraints& v, const Json& j, LoadContext& ctx) {
        if (j.is_number_integer()) {
            const int64_t n = j.get<int64_t>();
            // Checked at 64 bits before the narrowing below, since 4294967298 would otherwise
            // shrink to 2 and pass. Zero has no bit outside the mask and is accepted as no
            // constraints.
            if (n < 0 || (uint64_t(n) & ~uint64_t(RigidbodyConstraints::FreezeAll)) != 0)
                ctx.fail("constraints " + std::to_string(n) + " has bits that name no axis (allowed: 2..126, even)");
            v = RigidbodyConstraints(uint32_t(n));
            return;
        }
        if (j.is_string()) {
            v = constraintNamed(j, ctx);
            return;
        }
        if (j.is_array()) {
            // Gathered in a local, so v is assigned only after the whole list has been read. An
            // empty list gives None, and a repeated name changes nothing.
            RigidbodyConstraints all = RigidbodyConstraints::None;
            for (size_t i = 0; i < j.size(); ++i) {
                LoadScope s(ctx, i);
                all |= constraintNamed(j[i], ctx);
            }
            v = all;
            return;
        }
        ctx.fail("expected constraints (a number, a flag name or a list of flag names), found " + jsonTypeName(j));
    }
    static void clone(RigidbodyConstraints& d, const RigidbodyConstraints& s, CloneContext&) { d = s; }
    // Writes a list of single-axis names even when the value was read as a number or a combined
    // name. None becomes an empty list, which read turns back into None.
    static Json write(const RigidbodyConstraints& v) {
        Json a = Json::array();
        for (size_t i = 1; i <= 6; ++i)  // the single-axis flags
            if (hasFlags(v, kConstraintNames[i].value)) a.push_back(std::string(kConstraintNames[i].name));
        return a;
    }
};
NB_DEFINE_FIELD_TYPE(RigidbodyConstraints)

// ---- Rigidbody ------------------------------------------------------------------------------------------

NB_DEFINE_COMPONENT(Rigidbody)

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("constraints", &Rigidbody::constraints_)
        .field("sleepMode", &Rigidbody::sleepMode_)
        .method("wakeUp", &Rigidbody::wakeUp)
        .method("sleep", &Rigidbody::sleep);
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitiser should see every body's life
#else
constexpr bool kPooled = true;
#endif
// The link is stored inside the unused block itself, so the free list needs no memory of its own.
struct FreeBody {
    FreeBody* next;
};
// Per thread, like the engine that owns the bodies; a block freed elsewhere joins that thread's list.
struct BodyPool {
    FreeBody* free = nullptr;
    // Length of the free list. Every push and pop must adjust it, because reservePool relies on it
    // to know how many blocks to add.
    size_t count = 0;
    // Runs when the thread ends and returns only the blocks waiting for reuse; blocks holding live
    // bodies are not on the list.
    ~BodyPool() {
        while (FreeBody* b = free) {
            free = b->next;
            ::operator delete(b);
        }
    }
};
thread_local BodyPool tBodies;
}  // namespace

// Takes the most recently freed block, or goes to the global heap when the list is empty. The link
// must be read before the block is handed out, because the constructor then writes over it.
void* Rigidbody::operator new(std::size_t size) {
    static_assert(sizeof(Rigidbody) >= sizeof(FreeBody));
    if (kPooled && size == sizeof(Rigidbody) && tBodies.free) {
        FreeBody* b = tBodies.free;
        tBodies.free = b->next;
        --tBodies.count;
        return b;
    }
    return ::operator new(size);
}

// Runs after the destructor, so the block's bytes are free to hold the link. Pooled memory stays
// with the thread until it ends, and the list has no upper limit.
void Rigidbody::operator delete(void* p) noexcept {
    if (!kPooled) return ::operator delete(p);
    auto* b = static_cast<FreeBody*>(p);
    b->next = tBodies.free;
    tBodies.free = b;
    ++tBodies.count;
}

// Tops the list up to the given number instead of adding that many: with 3 free blocks, a request
// for 10 allocates 7, and repeating it allocates none.
void Rigidbody::reservePool(size_t freeBlocks) {
    if (!kPooled) return;
    while (tBodies.count < freeBlocks) {
        auto* b = static_cast<FreeBody*>(::operator new(sizeof(Rigidbody)));
        b->next = tBodies.free;
        tBodies.free = b;
        ++tBodies.count;
    }
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // The engine disables a component before destroying it, so this only guards against misuse.
    if (system_) system_->removeBody(*this);
}

void Rigidbody::onEnable() {
    if (Physics* p = gameObject().engine().services().physics) p->addBody(*this);
}

void Rigidbody::onDisable() {
    if (system_) system_->removeBody(*this);
}

// Does nothing while unregistered; the new values simply remain in the fields.
void Rigidbody::settingsChanged() {
    if (system_) system_->applySettings(*this);
}

void Rigidbody::setMass(float kg) {
    // Written so that NaN fails the comparison and also becomes 1e-6; the drag setters below turn
    // NaN into 0 the same way.
    mass_ = kg >= 1e-6f ? kg : 1e-6f;
    settingsChanged();
}

void Rigidbody::setDrag(float d) { drag_ = d > 0.f ? d : 0.f; }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = d > 0.f ? d : 0.f; }

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    // A sleeping body is not integrated by Bullet, so without this it would hang in place after
    // gravity is switched on.
    wakeUp();
}

void Rigidbody::setKinematic(bool on) {
    isKinematic_ = on;
    settingsChanged();
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    // Drops bits outside FreezeAll, the same mask that content numbers are checked against.
    constraints_ = c & RigidbodyConstraints::FreezeAll;
    settingsChanged();
}

Vec3 Rigidbody::velocity() const {
    if (system_ && body_) return bt::vec(body_->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    if (!system_ || !body_) {
        pendingVelocity_ = v;
        return;
    }
    if (appliedKinematic_) return;  // a kinematic body's velocity comes from its motion
    // The factor scales each axis, so one with factor 0 receives no velocity: (3, 4, 5) with
    // factor (1, 0, 1) becomes (3, 0, 5).
    body_->setLinearVelocity(bt::vec(v) * body_->getLinearFactor());
    // Setting a velocity does not wake a Bullet body by itself.
    body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (system_ && body_) return glm::degrees(bt::vec(body_->getAngularVelocity()));
    return glm::degrees(pendingAngularVelocity_);
}

void Rigidbody::setAngularVelocity(Vec3 degreesPerSecond) {
    // Bullet works in radians, and the pending field holds radians too, so the conversion comes
    // before either path.
    const Vec3 w = glm::radians(degreesPerSecond);
    if (!system_ || !body_) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (appliedKinematic_) return;
    body_->setAngularVelocity(bt::vec(w) * body_->getAngularFactor());
    body_->activate(true);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (system_ && body_) return bt::vec(body_->getCenterOfMassPosition());
    return transform().position();
}

// Each mode has its own sum, so repeated calls before a step add up and the mass need not be known
// here.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            acceleration_ += f;
            break;
        case ForceMode::Impulse:
            impulse_ += f;
            break;
        case ForceMode::VelocityChange:
            velocityChange_ += f;
            break;
    }
    hasPending_ = true;
    wakeUp();
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            // Only the two modes that ignore inertia take degrees; 180 is added as about 3.14.
            // Force and Impulse torques are stored unconverted.
            angularAcceleration_ += glm::radians(t);
            break;
        case ForceMode::Impulse:
            angularImpulse_ += t;
            break;
        case ForceMode::VelocityChange:
            angularVelocityChange_ += glm::radians(t);
            break;
    }
    hasPending_ = true;
    wakeUp();
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 position, ForceMode mode) {
    addForce(f, mode);
    // The arm starts at the centre of mass, so a force through that point makes no torque. With
    // arm (1, 0, 0) and force (0, 10, 0) the torque is (0, 0, 10). addForce has already set
    // hasPending_ and woken the body.
    const Vec3 arm = position - worldCenterOfMass();
    // The turning part: a force (or acceleration times mass) makes a torque, an impulse an angular impulse.
    switch (mode) {
        case ForceMode::Force:
            torque_ += glm::cross(arm, f);
            break;
        case ForceMode::Acceleration:
            // The cross product needs a real force, hence the mass: an acceleration of 2 on 3 kg
            // at a perpendicular arm of 1 m adds a torque of 6. It goes to torque_, because
            // angularAcceleration_ would bypass the inertia.
            torque_ += glm::cross(arm, f * mass_);
            break;
        case ForceMode::Impulse:
            angularImpulse_ += glm::cross(arm, f);
            break;
        case ForceMode::VelocityChange:
            angularImpulse_ += glm::cross(arm, f * mass_);
            break;
    }
}

void Rigidbody::addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
    const Vec3 com = worldCenterOfMass();
    const float d = glm::length(com - centre);
    // Uses the distance to the true centre, not the lowered point. At 4 m with radius 10 the
    // factor is 0.6, so strength 50 pushes with 30.
    const float falloff = radius > 0.f ? 1.f - d / radius : 1.f;
    if (falloff <= 0.f) return;
    // Pushing from below the centre tilts the push upwards, which throws things into the air.
    Vec3 dir = com - (centre - math::kUp * upwardsModifier);
    const float len = glm::length(dir);
    // A body right at the push point has no direction to be normalised, so it is pushed straight
    // up instead of dividing by zero.
    dir = len > 1e-6f ? dir / len : math::kUp;
    addForce(dir * (strength * falloff), mode);
}

// Only records the target. Unlike forces, targets do not add up: the last call before the step
// wins.
void Rigidbody::movePosition(Vec3 position) {
    movePosition_ = position;
    hasMovePosition_ = true;
    wakeUp();
}

void Rigidbody::moveRotation(Quat rotation) {
    moveRotation_ = glm::normalize(rotation);
    hasMoveRotation_ = true;
    wakeUp();
}

void Rigidbody::setSleepMode(SleepMode m) {
    sleepMode_ = m;
    settingsChanged();
}

// False for an unregistered or kinematic body, even though neither is being simulated as a dynamic
// one.
bool Rigidbody::isSleeping() const { return system_ && body_ && !appliedKinematic_ && !body_->isActive(); }

void Rigidbody::wakeUp() {
    if (system_ && body_ && !appliedKinematic_) body_->activate(true);
}

void Rigidbody::sleep() {
    // A kinematic body leaves here, so the velocities that come from its motion are not cleared.
    if (!system_ || !body_ || appliedKinematic_) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    if (appliedSleepMode_ != SleepMode::NeverSleep) body_->setActivationState(ISLAND_SLEEPING);
}

}  // namespace nb
