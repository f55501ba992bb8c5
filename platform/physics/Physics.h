#pragma once
// The physics system: a Bullet world stepped once per engine physics step.
//
// Each step (Physics::physicsStep, called by the engine after the behaviours' fixedUpdate):
//   1. sync: colliders and bodies whose transform was moved by code since the last step follow it
//      (only those whose change stamp moved); changed settings, shapes, layers and trigger flags apply;
//   2. Bullet steps exactly once by the step length (no sub-steps: a slowed time scale means fewer
//      steps, never shorter ones); drag is applied as 1 / (1 + drag * step) per step;
//   3. dynamic bodies write their pose back to their transforms;
//   4. contact reports go to the live behaviours of both objects (ContactReports).
//
// Reports. A pair of colliders touching is a trigger pair when either is a trigger (a trigger with any
// collider, static or moving; two colliders without bodies never pair), otherwise a collision pair
// (it needs at least one dynamic body). Each side's behaviours get onTriggerEnter/Stay/Exit(other) or
// onCollisionEnter/Stay/Exit(collision seen from that side). The side of a collider is its own object
// and, when the collider sits on a child object of its body, the body's object too (so a body hears
// about every one of its colliders; a body with two colliders touching one thing hears two reports).
// Collision stay reports are skipped while neither side is awake (sleeping bodies, statics); trigger stays
// keep coming every step while the pair overlaps, also when both sides rest or sleep (a visitor resting in
// a zone). Reports are collected before any is delivered and each re-checks both colliders and each
// receiving behaviour, so a handler may destroy (even destroyImmediate) or deactivate anything. A collider
// that stops being live (disabled, deactivated, destroyed) while touching something gives the other side an
// exit report AT ONCE, from inside its onDisable, while the leaving collider can still be read (preceded by
// the enter when that was still waiting in the same step's reports); the leaving side hears nothing more.
// No side hears an exit before its enter; behaviours added while a pair lasts hear its stays and its exit.
// Triggers are Bullet objects without contact response whose pairs are read from the dispatcher's contact
// manifolds after the step (no ghost objects), so they take part in layers like any collider.
//
// Queries see colliders as of the last step plus whatever code moved since (they sync first).
// Layers: a collider's layer is its object's layer (0..31; others are clamped). Two colliders pair only
// when their layers collide in the matrix (setLayerCollision), compound children included; queries
// take a mask of layers.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/math/Ray.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactReports.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btCollisionObject;
class btCollisionShape;
class btSphereShape;
class btManifoldPoint;
struct btCollisionObjectWrapper;
struct btDbvtAabbMm;

namespace nb {

class Physics final : public EngineSystem {
public:
    // Publishes itself as engine.services().physics (the application adds it to the frame) and adopts colliders and
    // bodies that are already live. Destroy it before its engine.
    explicit Physics(Engine& engine);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    Engine& engine() const { return engine_; }

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

    // Whether queries report triggers when asked with QueryTriggers::UseGlobal (default true).
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }

    // The layer collision matrix (symmetric, everything collides by default). Layers are 0..31.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;

    // Bodies slower than these for a while go to sleep (m/s, degrees/s). Default 0.1 and 6.
    void setSleepThresholds(float linear, float angularDegrees);

    // ---- queries -------------------------------------------------------------------------------------
    // The nearest collider along the ray within maxDistance whose layer is in layerMask.
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask = ~0u,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider along the ray, nearest first; `out` is cleared first. Returns the count.
    int raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out, uint32_t layerMask = ~0u,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider touching the sphere (exact shape test, not bounds). `out` is cleared first.
    int overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out, uint32_t layerMask = ~0u,
                      QueryTriggers triggers = QueryTriggers::UseGlobal);

    size_t colliderCount() const { return colliders_.size(); }
    // Room for `count` bodies added in play (pieces set loose when a level is played): their memory and
    // their collider lists are taken now, when the level loads, and reused as bodies come and go.
    void reserveBodies(size_t count);

    // ---- the step ------------------------------------------------------------------------------------
    void physicsStep(float step) override;
    uint64_t stepCount() const { return stepCount_; }
    // Pairs currently touching (trigger and collision), for tests and debug overlays.
    size_t contactPairCount() const;

    // Contacts closer than this (metres) start a collision pair; trigger pairs start on overlap.
    static constexpr float kContactOffset = 0.01f;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class ContactReports;  // reads which collider a Bullet object or compound child is
    // Called by the components as they become live or stop being live.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void applySettings(Rigidbody& b);  // mass, constraints, kinematic flag, sleep mode
    void applySleepMode(Rigidbody& b);

    struct RayHits;

    void syncAll();
    void prepareQueries();
    void attach(Collider& c, Rigidbody* body);
    void detach(Collider& c);
    void reattach(Collider& c);
    Rigidbody* findBody(const Collider& c) const;
    void buildShape(Collider& c);
    void addOwnObject(Collider& c);
    void removeOwnObject(Collider& c);
    void placeOwnObject(Collider& c);
    void rebuildBody(Rigidbody& b);
    void takeSpareList(std::vector<Collider*>& list);
    void giveSpareList(std::vector<Collider*>& list);
    void placeBody(Rigidbody& b, Vec3 position, Quat rotation);
    void prepareBodies(float step);
    void writeBack();
    void recordStamps(Rigidbody& b);
    void wakeAround(const btCollisionObject& o);
    void wakeTouching(const btDbvtAabbMm& a, const btDbvtAabbMm& b);
    uint32_t layerMaskOf(uint32_t layerBits) const;

    bool castRay(const Ray& ray, float maxDistance, uint32_t layerMask, QueryTriggers q, RayHits& hits);

    static bool pairWanted(const btCollisionObject& a, const btCollisionObject& b);
    static bool childPairWanted(const btCollisionShape* a, const btCollisionShape* b);
    static Collider* colliderAt(const btCollisionObject& o, int childIndex);
    // Bullet's contact-added hook: gives each new or refreshed contact point the combined surfaces of the
    // two colliders that touch there (PhysicsMaterial.h).
    static bool combineSurfaces(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                                const btCollisionObjectWrapper* w1, int partId1, int index1);
    static bool usesCompound(const btCollisionObject& o);  // a body whose parts are compound children
    bool hitsTriggers(QueryTriggers q) const;

    Engine& engine_;
    Owned<btDefaultCollisionConfiguration> config_;
    Owned<btCollisionDispatcher> dispatcher_;
    Owned<btBroadphaseInterface> broadphase_;
    Owned<btSequentialImpulseConstraintSolver> solver_;
    Owned<btDiscreteDynamicsWorld> world_;
    struct BroadphaseFilter;
    std::unique_ptr<BroadphaseFilter> filter_;
    Owned<btCollisionShape> emptyShape_;
    Owned<btSphereShape> querySphere_;
    Owned<btCollisionObject> queryObject_;

    Vec3 gravity_{0.f, -9.81f, 0.f};
    bool queriesHitTriggers_ = true;
    std::array<uint32_t, 32> layerRows_{};
    float sleepLinear_ = 0.1f;
    float sleepAngular_ = 0.1f;  // radians per second

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    bool filterDirty_ = false;  // the layer matrix changed
    bool aabbsStale_ = false;   // bodies moved in the last step; queries refresh bounds first
    uint64_t stepCount_ = 0;
    uint64_t reparentsSeen_ = 0;  // the engine's reparent count at the last sync
    uint32_t queryMark_ = 0;

    std::unique_ptr<ContactReports> reports_;

    // Buffers reused so a steady step or query does not allocate.
    std::vector<const btCollisionObject*> candidates_;
    std::vector<Collider*> scratch_;
    std::vector<Collider*> parts_;  // removeBody's
    // Collider lists of removed bodies (and reserved ones), handed to the next bodies added.
    std::vector<std::vector<Collider*>> spareLists_;
};

}  // namespace nb
