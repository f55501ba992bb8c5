#pragma once
// Contact reports: which collider pairs touch, step after step, and who hears it.
//
// After each step the dispatcher's manifolds are read into collider pairs (a trigger pair when either is a
// trigger). A pair seen for the first time is an enter (a trigger pair on overlap, a collision pair within
// Physics::kContactOffset), a pair seen again is a stay (skipped while neither side is awake), a pair no
// longer seen is an exit. Reports are all built before any is delivered; each delivery re-checks both
// colliders and each receiving behaviour, so a handler may destroy or deactivate anything. A collider that
// leaves while touching gives the other side its exit at once (colliderLeft), preceded by the enter when
// that was still waiting in the same step's reports. No side hears an exit before its enter.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/physics/PhysicsTypes.h"

class btCollisionDispatcher;
class btCollisionObject;
class btPersistentManifold;

namespace nb {

class Engine;
class Collider;
class Rigidbody;

class ContactReports {
public:
    ContactReports(Engine& engine, btCollisionDispatcher& dispatcher);
    ContactReports(const ContactReports&) = delete;
    ContactReports& operator=(const ContactReports&) = delete;

    // Reads the pairs of the step just taken (`step` counts the steps) and delivers their reports.
    void afterStep(uint64_t step);
    // `collider` stops being live while it may be touching something: whoever it touched hears it leave
    // now, while it can still be read. `hadBody` is the body it belonged to.
    void colliderLeft(Collider& collider, Rigidbody* hadBody);
    // Pairs currently touching (trigger and collision).
    size_t pairCount() const { return touching_.size(); }

private:
    // One collider pair found in one manifold this step (a few points of it, by mask).
    struct PairEntry {
        uint64_t key;  // lower collider slot in the high half
        bool trigger;
        bool aIsBody0;  // collider a belongs to the manifold's first object
        uint8_t mask;   // which manifold points
        float minDistance;
        Collider* a;
        Collider* b;
        const btPersistentManifold* manifold;
    };
    // A pair known to be touching. `entered` says which sides heard the enter (bit 0: a, bit 1: b), so a
    // side never hears an exit without its enter.
    struct PairState {
        uint64_t key;
        bool trigger;
        uint8_t entered;
        Handle<Collider> a, b;
    };
    struct Report {
        enum Kind : uint8_t { Enter, Stay, Exit };
        Kind kind;
        bool trigger;
        uint8_t entered;  // exits: which sides had heard the enter
        uint64_t key;
        Handle<Collider> a, b;
        uint32_t contactsA = 0, contactsB = 0, count = 0;
        Vec3 velocityA{0.f}, velocityB{0.f}, impulseA{0.f};
    };
    // A report as one side receives it.
    struct Side {
        Vec3 relativeVelocity{0.f};
        Vec3 impulse{0.f};
        std::span<const ContactPoint> contacts;
        Rigidbody* otherBody = nullptr;
    };
    template <class A, class B>
    static bool pairLess(const A& x, const B& y) {
        return x.key != y.key ? x.key < y.key : x.trigger < y.trigger;
    }

    void collectPairs();
    void buildReports();
    void deliverReports();
    void deliver(Report& r);
    Side sideOf(const Report& r, bool forA) const;
    void deliverSide(int kind, bool trigger, Collider& self, Collider& other, const Side& side);
    bool listens(Collider& c);
    static bool asleep(const Collider& c);
    static float minDistance(const PairEntry& e);

    Engine& engine_;
    btCollisionDispatcher& dispatcher_;
    uint64_t step_ = 0;

    // Per-step buffers, reused so a steady step does not allocate.
    std::vector<PairEntry> entries_;
    std::vector<PairState> touching_, nextTouching_;  // pairs touching after the last step; the next set, being built
    std::vector<Report> reports_;
    std::vector<ContactPoint> contacts_;
};

}  // namespace nb
