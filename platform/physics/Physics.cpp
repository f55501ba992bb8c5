#include "platform/physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/BulletMath.h"
#include "platform/services/Log.h"

namespace nb {

namespace {

// What a Bullet object's user pointer is.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

constexpr float kMaxRayDistance = 1e6f;    // longer rays lose all precision in Bullet's float tests
constexpr float kTouching = 1e-4f;         // overlap queries count a contact this close as touching
constexpr float kUnknownDistance = 1e30f;  // a pair entry whose points have not been read

int clampLayer(int layer) { return layer < 0 ? 0 : layer > 31 ? 31 : layer; }

// Reading the world pose cleans the transform, so the next move of it (or of an ancestor) bumps its stamp.
uint32_t cleanStamp(const Transform& t) {
    (void)t.localToWorld();
    return t.changeStamp();
}

}  // namespace

// ---- pair bookkeeping -----------------------------------------------------------------------------------

// One collider pair found in one manifold this step (a few points of it, by mask).
struct Physics::PairEntry {
    uint64_t key;  // lower collider slot in the high half
    bool trigger;
    bool aIsBody0;  // collider a belongs to the manifold's first object
    uint8_t mask;   // which manifold points
    float minDistance;
    Collider* a;
    Collider* b;
    const btPersistentManifold* manifold;
};

// A pair known to be touching. `entered` says which sides heard the enter (bit 0: a, bit 1: b), so a side
// never hears an exit without its enter.
struct Physics::PairState {
    uint64_t key;
    bool trigger;
    uint8_t entered;
    Handle<Collider> a, b;
};

struct Physics::Report {
    enum Kind : uint8_t { Enter, Stay, Exit };
    Kind kind;
    bool trigger;
    uint8_t entered;  // exits: which sides had heard the enter
    uint64_t key;
    Handle<Collider> a, b;
    uint32_t contactsA = 0, contactsB = 0, count = 0;
    Vec3 velocityA{0.f}, velocityB{0.f}, impulseA{0.f};
};

struct Physics::Side {
    Vec3 relativeVelocity{0.f};
    Vec3 impulse{0.f};
    std::span<const ContactPoint> contacts;
    Rigidbody* otherBody = nullptr;
};

namespace {
template <class A, class B>
bool pairLess(const A& x, const B& y) {
    return x.key != y.key ? x.key < y.key : x.trigger < y.trigger;
}
}  // namespace

// Decides at the broadphase which objects may pair at all (layers, statics, a body's own parts).
struct Physics::Filter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        return pairWanted(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                          *static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

bool Physics::pairWanted(const btCollisionObject& a, const btCollisionObject& b) {
    struct Who {
        Rigidbody* body = nullptr;
        bool trigger = false;
        bool dynamic = false;
        bool known = false;
    };
    auto who = [](const btCollisionObject& o) {
        Who w;
        if (o.getUserIndex() == kBodyObject) {
            auto* body = static_cast<Rigidbody*>(o.getUserPointer());
            w = {body, false, !body->appliedKinematic_, true};
        } else if (o.getUserIndex() == kColliderObject) {
            auto* c = static_cast<Collider*>(o.getUserPointer());
            w = {c->body_, c->registeredTrigger_, false, true};
        }
        return w;
    };
    const Who wa = who(a), wb = who(b);
    if (!wa.known || !wb.known) return true;
    if (wa.body && wa.body == wb.body) return false;  // a body's parts never meet each other
    if (!wa.body && !wb.body) return false;           // two static colliders
    if (wa.trigger || wb.trigger) return true;
    return wa.dynamic || wb.dynamic;  // solids need something the solver can move
}

// Compound children carry their own layers; Bullet asks before testing a child against another shape.
bool Physics::childPairWanted(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const Collider*>(s0->getUserPointer());
    auto* b = static_cast<const Collider*>(s1->getUserPointer());
    if (!a || !b || !a->system_) return true;
    return a->system_->layersCollide(a->layer_, b->layer_);
}

Collider* Physics::colliderAt(const btCollisionObject& o, int childIndex) {
    if (o.getUserIndex() == kColliderObject) return static_cast<Collider*>(o.getUserPointer());
    if (o.getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<Rigidbody*>(o.getUserPointer());
    if (b->solids_.empty()) return nullptr;
    if (!b->usesCompound_) return b->solids_[0];
    if (childIndex >= 0 && size_t(childIndex) < b->solids_.size()) return b->solids_[size_t(childIndex)];
    return nullptr;
}

// ---- life -----------------------------------------------------------------------------------------------

Physics::Physics(Engine& engine) : engine_(engine) {
    layerRows_.fill(~0u);
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(bt::vec(gravity_));  // bodies take theirs from us each step (drag scales it)
    world_->setForceUpdateAllAabbs(false);  // statics update when they move, not every step
    filter_ = std::make_unique<Filter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    if (!gCompoundChildShapePairCallback) gCompoundChildShapePairCallback = &Physics::childPairWanted;
    if (!gCompoundCompoundChildShapePairCallback) gCompoundCompoundChildShapePairCallback = &Physics::childPairWanted;
    if (!gContactAddedCallback) gContactAddedCallback = &Physics::combineSurfaces;
    emptyShape_ = std::make_unique<btEmptyShape>();
    querySphere_ = std::make_unique<btSphereShape>(1.f);
    queryObject_ = std::make_unique<btCollisionObject>();
    queryObject_->setCollisionShape(querySphere_.get());

    colliders_.reserve(1024);
    bodies_.reserve(1024);
    entries_.reserve(1024);
    state_.reserve(1024);
    next_.reserve(1024);
    reports_.reserve(1024);
    contacts_.reserve(4096);
    candidates_.reserve(64);

    engine_.addSystem(this);
    engine_.services().physics = this;

    // Take in what is already live: bodies first, so colliders find them.
    std::vector<GameObject*> stack(engine_.rootObjects().rbegin(), engine_.rootObjects().rend());
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        order.push_back(o);
        const auto& kids = o->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* o : order)
        for (auto& c : o->components())
            if (auto* b = dynamic_cast<Rigidbody*>(c.get()); b && b->isLive()) addBody(*b);
    for (GameObject* o : order)
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isLive()) addCollider(*col);
}

Physics::~Physics() {
    engine_.removeSystem(this);
    if (engine_.services().physics == this) engine_.services().physics = nullptr;
    // Let go of everything without reports: the components outlive us and re-register with a new system.
    for (Rigidbody* b : bodies_) {
        if (b->inWorld_) world_->removeRigidBody(b->body_.get());
        b->pendingVelocity_ = bt::vec(b->body_->getLinearVelocity());
        b->pendingAngularVelocity_ = bt::vec(b->body_->getAngularVelocity());
        b->body_.reset();
        b->compound_.reset();
        b->solids_.clear();
        b->triggers_.clear();
        b->inWorld_ = false;
        b->system_ = nullptr;
        b->index_ = -1;
    }
    for (Collider* c : colliders_) {
        if (c->object_) world_->removeCollisionObject(c->object_.get());
        c->object_.reset();
        c->shape_.reset();
        c->body_ = nullptr;
        c->system_ = nullptr;
        c->index_ = c->part_ = -1;
    }
    if (gCompoundChildShapePairCallback == &Physics::childPairWanted) gCompoundChildShapePairCallback = nullptr;
    if (gCompoundCompoundChildShapePairCallback == &Physics::childPairWanted)
        gCompoundCompoundChildShapePairCallback = nullptr;
    if (gContactAddedCallback == &Physics::combineSurfaces) gContactAddedCallback = nullptr;
    world_.reset();
}

size_t Physics::contactPairCount() const { return state_.size(); }

// ---- settings -------------------------------------------------------------------------------------------

void Physics::setGravity(Vec3 g) {
    gravity_ = g;
    for (Rigidbody* b : bodies_)
        if (!b->appliedKinematic_) b->body_->activate(true);
}

void Physics::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        engine_.log().warn("Physics::setLayerCollision: layers are 0..31, got " + std::to_string(a) + " and " +
                           std::to_string(b));
        return;
    }
    if (collide) {
        layerRows_[size_t(a)] |= 1u << b;
        layerRows_[size_t(b)] |= 1u << a;
    } else {
        layerRows_[size_t(a)] &= ~(1u << b);
        layerRows_[size_t(b)] &= ~(1u << a);
    }
    filterDirty_ = true;
}

bool Physics::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (layerRows_[size_t(a)] >> b) & 1u;
}

uint32_t Physics::layerMaskOf(uint32_t bits) const {
    uint32_t mask = 0;
    for (int l = 0; l < 32; ++l)
        if (bits & (1u << l)) mask |= layerRows_[size_t(l)];
    return mask;
}

void Physics::setSleepThresholds(float linear, float angularDegrees) {
    sleepLinear_ = std::max(linear, 0.f);
    sleepAngular_ = glm::radians(std::max(angularDegrees, 0.f));
    for (Rigidbody* b : bodies_) b->body_->setSleepingThresholds(sleepLinear_, sleepAngular_);
}

bool Physics::hitsTriggers(QueryTriggers q) const {
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && queriesHitTriggers_);
}

// ---- colliders ------------------------------------------------------------------------------------------

Rigidbody* Physics::findBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->system_ == this) return b;
    return nullptr;
}

void Physics::addCollider(Collider& c) {
    if (c.system_) return;
    c.system_ = this;
    c.index_ = int32_t(colliders_.size());
    colliders_.push_back(&c);
    c.layer_ = clampLayer(c.gameObject().layer);
    c.shapeDirty_ = true;
    attach(c, findBody(c));
}

void Physics::removeCollider(Collider& c) {
    if (c.system_ != this) return;
    Rigidbody* hadBody = c.body_;
    detach(c);
    Collider* last = colliders_.back();
    colliders_[size_t(c.index_)] = last;
    last->index_ = c.index_;
    colliders_.pop_back();
    c.index_ = -1;
    c.shape_.reset();
    c.system_ = nullptr;
    // Whoever it touched hears it leave, while it is still there to be read.
    std::vector<PairState> gone;
    for (size_t i = 0; i < state_.size(); ++i)
        if (state_[i].a == &c || state_[i].b == &c) gone.push_back(state_[i]);
    if (gone.empty()) return;
    std::erase_if(state_, [&c](const PairState& s) { return s.a == &c || s.b == &c; });
    Handle<Collider> self(&c);
    for (const PairState& s : gone) {
        const bool cIsA = s.a == &c;
        const Handle<Collider>& otherHandle = cIsA ? s.b : s.a;
        Collider* other = otherHandle.get();
        if (!other || !other->system_ || !self.get()) continue;
        // An enter not yet heard is still on its way in this step's reports (every delivered report sets
        // its side's bit): the other side hears it now, then the exit.
        if (!(s.entered & (cIsA ? 2u : 1u))) {
            auto it = std::lower_bound(reports_.begin(), reports_.end(), s,
                                       [](const Report& r, const PairState& x) { return pairLess(r, x); });
            Side side;
            if (it != reports_.end() && it->key == s.key && it->trigger == s.trigger && it->kind == Report::Enter)
                side = sideOf(*it, !cIsA);
            side.otherBody = hadBody;
            deliverSide(Report::Enter, s.trigger, *other, c, side);
            other = otherHandle.get();
            if (!other || !other->system_ || !self.get()) continue;
        }
        Side side;
        side.otherBody = hadBody;
        deliverSide(Report::Exit, s.trigger, *other, c, side);
    }
}

void Physics::attach(Collider& c, Rigidbody* body) {
    c.body_ = body;
    c.registeredTrigger_ = c.isTrigger_;
    if (body && !c.registeredTrigger_) {
        // A solid part: the body's compound takes it in at its rebuild (now, so queries see it).
        c.part_ = int32_t(body->solids_.size());
        body->solids_.push_back(&c);
        body->shapeDirty_ = true;
        if (body->body_) rebuildBody(*body);
        return;
    }
    if (!c.shape_ || c.shapeDirty_ || c.absScale() != c.builtScale_) buildShape(c);
    addOwnObject(c);
    if (body) body->triggers_.push_back(&c);
}

void Physics::detach(Collider& c) {
    Rigidbody* body = c.body_;
    if (c.object_) {
        removeOwnObject(c);
        if (body) std::erase(body->triggers_, &c);
    } else if (body) {
        auto& s = body->solids_;
        s.erase(std::find(s.begin(), s.end(), &c));
        for (size_t i = 0; i < s.size(); ++i) s[i]->part_ = int32_t(i);
        c.body_ = nullptr;
        c.part_ = -1;
        rebuildBody(*body);  // the compound must stop using this shape before it may change or go
    }
    c.body_ = nullptr;
    c.part_ = -1;
}

void Physics::reattach(Collider& c) {
    detach(c);
    attach(c, findBody(c));
}

void Physics::buildShape(Collider& c) {
    const Vec3 s = c.absScale();
    std::unique_ptr<btCollisionShape> shape = c.makeShape(s);
    shape->setUserPointer(&c);
    c.shape_ = std::move(shape);
    c.builtScale_ = s;
    c.shapeDirty_ = false;
}

void Physics::addOwnObject(Collider& c) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.shape_.get());
    o->setUserPointer(&c);
    o->setUserIndex(kColliderObject);
    int flags = o->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;  // surfaces: combineSurfaces
    if (c.registeredTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A body's trigger rides along (kinematic to Bullet); anything else is static and wakes nothing up.
    flags |= c.body_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o->setCollisionFlags(flags);
    if (!c.body_) o->setActivationState(ISLAND_SLEEPING);
    c.object_ = std::move(o);
    placeOwnObject(c);
    const uint32_t bits = 1u << c.layer_;
    world_->addCollisionObject(c.object_.get(), int(bits), int(layerMaskOf(bits)));
    wakeAround(*c.object_);
}

void Physics::removeOwnObject(Collider& c) {
    if (!c.object_) return;
    wakeAround(*c.object_);  // what rested on it falls
    world_->removeCollisionObject(c.object_.get());
    c.object_.reset();
}

void Physics::placeOwnObject(Collider& c) {
    const Transform& t = c.transform();
    const btTransform pose = bt::pose(t.transformPoint(c.center_), t.rotation());
    c.object_->setWorldTransform(pose);
    c.object_->setInterpolationWorldTransform(pose);
    if (c.object_->getBroadphaseHandle()) world_->updateSingleAabb(c.object_.get());
    c.stamp_ = t.changeStamp();
}

void Physics::wakeAround(const btCollisionObject& o) {
    struct Wake final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            if (btRigidBody* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject)))
                if (!rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } wake;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(lo - pad, hi + pad, wake);
}

// ---- bodies ---------------------------------------------------------------------------------------------

void Physics::addBody(Rigidbody& b) {
    if (b.system_) return;
    b.system_ = this;
    b.index_ = int32_t(bodies_.size());
    bodies_.push_back(&b);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, emptyShape_.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0;  // drag is ours: 1 / (1 + drag * step)
    info.m_angularDamping = 0;
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.body_;
    rb.setUserPointer(&b);
    rb.setUserIndex(kBodyObject);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    rb.setSleepingThresholds(sleepLinear_, sleepAngular_);
    rb.setLinearVelocity(bt::vec(b.pendingVelocity_));
    rb.setAngularVelocity(bt::vec(b.pendingAngularVelocity_));
    b.appliedConstraints_ = ~b.constraints_;  // force the first apply
    b.shapeDirty_ = true;
    b.inWorld_ = false;
    // Take over the colliders below that now belong to this body.
    scratch_.clear();
    b.gameObject().getComponentsInChildren<Collider>(scratch_);
    for (Collider* c : scratch_)
        if (c->system_ == this && c->body_ != &b && findBody(*c) == &b) {
            detach(*c);
            c->body_ = &b;
            c->registeredTrigger_ = c->isTrigger_;
            if (!c->registeredTrigger_) {
                c->part_ = int32_t(b.solids_.size());
                b.solids_.push_back(c);
            } else {
                if (!c->shape_ || c->shapeDirty_) buildShape(*c);
                addOwnObject(*c);
                b.triggers_.push_back(c);
            }
        }
    scratch_.clear();
    rebuildBody(b);
}

void Physics::removeBody(Rigidbody& b) {
    if (b.system_ != this) return;
    b.system_ = nullptr;  // findBody no longer sees it
    btRigidBody& rb = *b.body_;
    if (b.inWorld_) {
        wakeAround(rb);
        world_->removeRigidBody(&rb);
        b.inWorld_ = false;
    }
    // Its colliders go to the next body up, or become static.
    std::vector<Collider*> parts(b.solids_);
    parts.insert(parts.end(), b.triggers_.begin(), b.triggers_.end());
    for (Collider* c : b.triggers_) removeOwnObject(*c);
    b.solids_.clear();
    b.triggers_.clear();
    for (Collider* c : parts) {
        c->body_ = nullptr;
        c->part_ = -1;
    }
    b.pendingVelocity_ = bt::vec(rb.getLinearVelocity());
    b.pendingAngularVelocity_ = bt::vec(rb.getAngularVelocity());
    b.body_.reset();
    b.compound_.reset();
    Rigidbody* last = bodies_.back();
    bodies_[size_t(b.index_)] = last;
    last->index_ = b.index_;
    bodies_.pop_back();
    b.index_ = -1;
    for (Collider* c : parts)
        if (c->system_ == this) attach(*c, findBody(*c));
}

void Physics::rebuildBody(Rigidbody& b) {
    btRigidBody& rb = *b.body_;
    if (b.inWorld_) {
        world_->removeRigidBody(&rb);
        b.inWorld_ = false;
    }
    rb.setCollisionShape(emptyShape_.get());
    b.compound_.reset();
    b.usesCompound_ = false;

    const Transform& t = b.transform();
    const Vec3 origin = t.position();
    const Quat rot = t.rotation();
    const Quat inv = glm::conjugate(rot);

    // Parts relative to the body's origin (rotated frame, unscaled), and the volume-weighted centre.
    Vec3 com{0.f};
    float volume = 0.f;
    uint32_t bits = 0;
    for (Collider* c : b.solids_) {
        if (!c->shape_ || c->shapeDirty_ || c->absScale() != c->builtScale_) buildShape(*c);
        const Vec3 rel = inv * (c->transform().transformPoint(c->center_) - origin);
        const float v = std::max(c->volume(c->builtScale_), 1e-9f);
        com += rel * v;
        volume += v;
        bits |= 1u << c->layer_;
        c->stamp_ = cleanStamp(c->transform());
    }
    if (volume > 0.f) com /= volume;

    btCollisionShape* shape = emptyShape_.get();
    if (b.solids_.size() == 1 &&
        std::abs(glm::dot(inv * b.solids_[0]->transform().rotation(), Quat(1, 0, 0, 0))) > 1 - 1e-6f) {
        shape = b.solids_[0]->shape_.get();  // one part, lined up with the body: no compound needed
    } else if (!b.solids_.empty()) {
        b.compound_ = std::make_unique<btCompoundShape>(true, int(b.solids_.size()));
        for (Collider* c : b.solids_) {
            const Transform& ct = c->transform();
            const Vec3 rel = inv * (ct.transformPoint(c->center_) - origin) - com;
            b.compound_->addChildShape(bt::pose(rel, inv * ct.rotation()), c->shape_.get());
        }
        shape = b.compound_.get();
        b.usesCompound_ = true;
    }
    rb.setCollisionShape(shape);
    b.com_ = com;

    b.appliedKinematic_ = b.isKinematic_;
    b.appliedMass_ = b.mass_;
    int flags = rb.getCollisionFlags();
    if (b.appliedKinematic_) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.solids_.empty()) {
            const float i = 0.4f * b.mass_ * 0.25f;  // a half-metre ball, for a body that has no shape
            inertia.setValue(i, i, i);
        } else {
            shape->calculateLocalInertia(b.mass_, inertia);
        }
        rb.setMassProps(b.mass_, inertia);
        rb.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        applySleepMode(b);
    }
    rb.updateInertiaTensor();
    b.appliedConstraints_ = ~b.constraints_;
    applySettings(b);  // constraints

    const btTransform pose = bt::pose(origin + rot * com, rot);
    rb.setCenterOfMassTransform(pose);  // also the interpolation pose: no made-up kinematic velocity
    b.stamp_ = cleanStamp(t);
    world_->addRigidBody(&rb, int(bits), int(layerMaskOf(bits)));
    b.inWorld_ = true;
    b.shapeDirty_ = false;
    if (!b.appliedKinematic_) rb.activate(true);
    for (Collider* c : b.triggers_) placeOwnObject(*c);
}

void Physics::applySettings(Rigidbody& b) {
    if (b.system_ != this || !b.body_) return;
    btRigidBody& rb = *b.body_;
    if (b.isKinematic_ != b.appliedKinematic_) {
        rebuildBody(b);
        return;
    }
    if (b.mass_ != b.appliedMass_) {
        b.appliedMass_ = b.mass_;
        if (!b.appliedKinematic_) {
            btVector3 inertia(0, 0, 0);
            if (b.solids_.empty()) {
                const float i = 0.1f * b.mass_;
                inertia.setValue(i, i, i);
            } else {
                rb.getCollisionShape()->calculateLocalInertia(b.mass_, inertia);
            }
            rb.setMassProps(b.mass_, inertia);
            rb.updateInertiaTensor();
        }
    }
    if (b.sleepMode_ != b.appliedSleepMode_ && !b.appliedKinematic_) applySleepMode(b);
    if (b.constraints_ != b.appliedConstraints_) {
        const RigidbodyConstraints c = b.constraints_;
        using RC = RigidbodyConstraints;
        const btVector3 lin(hasFlags(c, RC::FreezePositionX) ? 0 : 1, hasFlags(c, RC::FreezePositionY) ? 0 : 1,
                            hasFlags(c, RC::FreezePositionZ) ? 0 : 1);
        const btVector3 ang(hasFlags(c, RC::FreezeRotationX) ? 0 : 1, hasFlags(c, RC::FreezeRotationY) ? 0 : 1,
                            hasFlags(c, RC::FreezeRotationZ) ? 0 : 1);
        rb.setLinearFactor(lin);
        rb.setAngularFactor(ang);
        rb.setLinearVelocity(rb.getLinearVelocity() * lin);
        rb.setAngularVelocity(rb.getAngularVelocity() * ang);
        b.appliedConstraints_ = c;
        if (!b.appliedKinematic_) rb.activate(true);
    }
}

// A dynamic body's activation follows its sleep mode (kinematic bodies are kept awake by rebuildBody).
void Physics::applySleepMode(Rigidbody& b) {
    btRigidBody& rb = *b.body_;
    b.appliedSleepMode_ = b.sleepMode_;
    if (b.sleepMode_ == SleepMode::NeverSleep) rb.forceActivationState(DISABLE_DEACTIVATION);
    else if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
}

void Physics::placeBody(Rigidbody& b, Vec3 position, Quat rotation) {
    btRigidBody& rb = *b.body_;
    const btTransform pose = bt::pose(position + rotation * b.com_, rotation);
    if (b.appliedKinematic_) {
        rb.setWorldTransform(pose);  // Bullet derives the velocity from where it was at the last step
    } else {
        rb.setCenterOfMassTransform(pose);
        rb.activate(true);
    }
    if (b.inWorld_) world_->updateSingleAabb(&rb);
}

void Physics::recordStamps(Rigidbody& b) {
    b.stamp_ = cleanStamp(b.transform());
    for (Collider* c : b.solids_) c->stamp_ = cleanStamp(c->transform());
    const int state = b.body_->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING;
    for (Collider* c : b.triggers_) {
        placeOwnObject(*c);
        c->object_->forceActivationState(state);  // a sleeping body's triggers sleep with it
    }
}

// ---- the step -------------------------------------------------------------------------------------------

void Physics::syncTransforms() { syncAll(); }

void Physics::syncAll() {
    if (filterDirty_) {
        filterDirty_ = false;
        for (Collider* c : colliders_)
            if (c->object_) {
                world_->removeCollisionObject(c->object_.get());
                const uint32_t bits = 1u << c->layer_;
                world_->addCollisionObject(c->object_.get(), int(bits), int(layerMaskOf(bits)));
            }
        for (Rigidbody* b : bodies_) b->shapeDirty_ = true;
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        const Transform& t = c.transform();
        const uint32_t stamp = t.changeStamp();
        const int layer = clampLayer(c.gameObject().layer);
        const bool moved = stamp != c.stamp_;
        if (!moved && layer == c.layer_ && c.isTrigger_ == c.registeredTrigger_ && !c.shapeDirty_) continue;
        const bool layerChanged = layer != c.layer_;
        c.layer_ = layer;
        if (moved) {
            if (c.absScale() != c.builtScale_) c.shapeDirty_ = true;
            if (findBody(c) != c.body_) {  // reparented under (or away from) a body
                reattach(c);
                continue;
            }
        }
        if (c.isTrigger_ != c.registeredTrigger_) {
            reattach(c);
            continue;
        }
        if (c.object_) {
            if (c.shapeDirty_ || layerChanged) {
                removeOwnObject(c);
                if (c.shapeDirty_) buildShape(c);
                addOwnObject(c);
            } else if (c.body_) {
                placeOwnObject(c);
            } else {
                wakeAround(*c.object_);  // what slept against it, where it was and where it goes
                placeOwnObject(c);
                wakeAround(*c.object_);
            }
        } else if (c.body_) {
            // A part on the body's own object moves with the body; a part on a child moved by itself.
            if (c.shapeDirty_ || layerChanged || &c.gameObject() != &c.body_->gameObject()) c.body_->shapeDirty_ = true;
            else c.stamp_ = cleanStamp(t);
        }
    }
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody& b = *bodies_[i];
        if (b.isKinematic_ != b.appliedKinematic_ || b.mass_ != b.appliedMass_ ||
            b.constraints_ != b.appliedConstraints_ || b.sleepMode_ != b.appliedSleepMode_)
            applySettings(b);
        if (b.shapeDirty_) {
            rebuildBody(b);
            continue;
        }
        const Transform& t = b.transform();
        if (t.changeStamp() != b.stamp_) {  // code moved it: a teleport (kinematic: a move)
            placeBody(b, t.position(), t.rotation());
            b.stamp_ = cleanStamp(t);
        }
    }
}

void Physics::prepareBodies(float step) {
    for (Rigidbody* bp : bodies_) {
        Rigidbody& b = *bp;
        btRigidBody& rb = *b.body_;
        if (b.hasMovePosition_ || b.hasMoveRotation_) {
            const btTransform& now = rb.getWorldTransform();
            const Quat q = b.hasMoveRotation_ ? b.moveRotation_ : bt::quat(now.getRotation());
            const Vec3 p =
                b.hasMovePosition_ ? b.movePosition_ : bt::vec(now.getOrigin()) - bt::quat(now.getRotation()) * b.com_;
            placeBody(b, p, q);
            b.hasMovePosition_ = b.hasMoveRotation_ = false;
            b.moved_ = true;
        }
        b.wasActive_ = rb.isActive();
        b.preStepVelocity_ = bt::vec(rb.getLinearVelocity());
        if (b.appliedKinematic_) {
            if (b.hasPending_) {
                b.force_ = b.acceleration_ = b.impulse_ = b.velocityChange_ = Vec3(0.f);
                b.torque_ = b.angularAcceleration_ = b.angularImpulse_ = b.angularVelocityChange_ = Vec3(0.f);
                b.hasPending_ = false;
            }
            continue;
        }
        if (!b.wasActive_ && !b.hasPending_) continue;  // asleep
        btVector3 v = rb.getLinearVelocity();
        btVector3 w = rb.getAngularVelocity();
        if (b.hasPending_) {
            const float invMass = 1.f / b.mass_;
            const Vec3 dv = (b.force_ * invMass + b.acceleration_) * step + b.impulse_ * invMass + b.velocityChange_;
            v += bt::vec(dv) * rb.getLinearFactor();
            const btVector3 dw = rb.getInvInertiaTensorWorld() * bt::vec(b.torque_ * step + b.angularImpulse_) +
                                 bt::vec(b.angularAcceleration_ * step + b.angularVelocityChange_);
            w += dw * rb.getAngularFactor();
            b.force_ = b.acceleration_ = b.impulse_ = b.velocityChange_ = Vec3(0.f);
            b.torque_ = b.angularAcceleration_ = b.angularImpulse_ = b.angularVelocityChange_ = Vec3(0.f);
            b.hasPending_ = false;
            rb.activate(true);
            b.wasActive_ = true;
        }
        // Drag: v' = (v + (a + g) * step) / (1 + drag * step). Bullet adds gravity during the step, so the
        // velocity and gravity are both scaled now.
        const float r = 1.f / (1.f + b.drag_ * step);
        const float ra = 1.f / (1.f + b.angularDrag_ * step);
        rb.setLinearVelocity(v * r);
        rb.setAngularVelocity(w * ra);
        rb.setGravity(b.useGravity_ ? bt::vec(gravity_ * r) : btVector3(0, 0, 0));
    }
}

void Physics::writeBack() {
    for (Rigidbody* bp : bodies_) {
        Rigidbody& b = *bp;
        btRigidBody& rb = *b.body_;
        const bool moved = b.appliedKinematic_ ? b.moved_ : (b.wasActive_ || rb.isActive() || b.moved_);
        b.moved_ = false;
        if (!moved) continue;
        const btTransform& tr = rb.getWorldTransform();
        const Quat q = bt::quat(tr.getRotation());
        b.transform().setPositionAndRotation(bt::vec(tr.getOrigin()) - q * b.com_, q);
        recordStamps(b);
    }
    aabbsStale_ = true;
}

void Physics::physicsStep(float step) {
    if (!(step > 0.f)) return;
    syncAll();
    prepareBodies(step);
    world_->stepSimulation(step, 0);  // exactly one step of `step` seconds
    ++stepCount_;
    writeBack();
    collectPairs();
    buildReports();
    deliverReports();
}

// ---- reports --------------------------------------------------------------------------------------------

void Physics::collectPairs() {
    entries_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject& o0 = *m->getBody0();
        const btCollisionObject& o1 = *m->getBody1();
        // Neither side awake: nothing about the pair can have changed (moves and removals wake what they
        // touch), so its state carries over without reading the points.
        if (!o0.isActive() && !o1.isActive()) continue;
        const size_t first = entries_.size();
        // One shape on each side: every point names the same two colliders, and the distances matter only
        // for a pair that is new this step (read then), so the points stay untouched here.
        if (!usesCompound(o0) && !usesCompound(o1)) {
            Collider* c0 = colliderAt(o0, -1);
            Collider* c1 = colliderAt(o1, -1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool aIs0 = c0->slot() < c1->slot();
            PairEntry e;
            e.a = aIs0 ? c0 : c1;
            e.b = aIs0 ? c1 : c0;
            e.key = (uint64_t(e.a->slot()) << 32) | e.b->slot();
            e.trigger = c0->registeredTrigger_ || c1->registeredTrigger_;
            e.aIsBody0 = aIs0;
            e.mask = uint8_t((1u << points) - 1u);
            e.minDistance = kUnknownDistance;
            e.manifold = m;
            entries_.push_back(e);
            continue;
        }
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = colliderAt(o0, pt.m_index0);
            Collider* c1 = colliderAt(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool aIs0 = c0->slot() < c1->slot();
            Collider* a = aIs0 ? c0 : c1;
            Collider* b = aIs0 ? c1 : c0;
            // Points of one manifold usually share one collider pair (Bullet keeps one per compound child).
            bool merged = false;
            for (size_t e = first; e < entries_.size(); ++e)
                if (entries_[e].a == a && entries_[e].b == b) {
                    entries_[e].mask |= uint8_t(1u << k);
                    entries_[e].minDistance = std::min(entries_[e].minDistance, float(pt.getDistance()));
                    merged = true;
                    break;
                }
            if (merged) continue;
            PairEntry e;
            e.key = (uint64_t(a->slot()) << 32) | b->slot();
            e.trigger = a->registeredTrigger_ || b->registeredTrigger_;
            e.aIsBody0 = aIs0;
            e.mask = uint8_t(1u << k);
            e.minDistance = float(pt.getDistance());
            e.a = a;
            e.b = b;
            e.manifold = m;
            entries_.push_back(e);
        }
    }
    std::sort(entries_.begin(), entries_.end(), [](const PairEntry& x, const PairEntry& y) { return pairLess(x, y); });
}

bool Physics::usesCompound(const btCollisionObject& o) {
    return o.getUserIndex() == kBodyObject && static_cast<const Rigidbody*>(o.getUserPointer())->usesCompound_;
}

float Physics::minDistance(const PairEntry& e) {
    if (e.minDistance != kUnknownDistance) return e.minDistance;
    float d = kUnknownDistance;
    for (int k = 0; k < e.manifold->getNumContacts(); ++k)
        if (e.mask & (1u << k)) d = std::min(d, float(e.manifold->getContactPoint(k).getDistance()));
    return d;
}

bool Physics::asleep(const Collider& c) {
    const btCollisionObject* o = c.object_ ? c.object_.get() : c.body_ ? c.body_->body_.get() : nullptr;
    return !o || !o->isActive();
}

// Whether anyone would hear a report about this collider, found once per step.
bool Physics::listens(Collider& c) {
    if (c.listenStep_ == stepCount_) return c.listens_;
    bool any = false;
    engine_.forEachLiveBehaviour(c.gameObject(), [&](Behaviour&) { any = true; });
    if (!any && c.body_ && &c.body_->gameObject() != &c.gameObject())
        engine_.forEachLiveBehaviour(c.body_->gameObject(), [&](Behaviour&) { any = true; });
    c.listenStep_ = stepCount_;
    c.listens_ = any;
    return any;
}

void Physics::buildReports() {
    next_.clear();
    reports_.clear();
    contacts_.clear();
    auto velocityOf = [](const Collider* c) { return c->body_ ? c->body_->preStepVelocity_ : Vec3(0.f); };
    // Contacts of a group of entries, seen from a (then from b): normals point towards the receiver.
    auto addContacts = [this](Report& r, size_t from, size_t to) {
        r.contactsA = uint32_t(contacts_.size());
        for (int side = 0; side < 2; ++side) {
            if (side == 1) r.contactsB = uint32_t(contacts_.size());
            for (size_t e = from; e < to; ++e) {
                const PairEntry& pe = entries_[e];
                const bool thisIsBody0 = (side == 0) == pe.aIsBody0;
                for (int k = 0; k < pe.manifold->getNumContacts(); ++k) {
                    if (!(pe.mask & (1u << k))) continue;
                    const btManifoldPoint& pt = pe.manifold->getContactPoint(k);
                    ContactPoint cp;
                    cp.point = (bt::vec(pt.getPositionWorldOnA()) + bt::vec(pt.getPositionWorldOnB())) * 0.5f;
                    const Vec3 n = bt::vec(pt.m_normalWorldOnB);  // from the second object towards the first
                    cp.normal = thisIsBody0 ? n : -n;
                    cp.separation = float(pt.getDistance());
                    cp.thisCollider = side == 0 ? pe.a : pe.b;
                    cp.otherCollider = side == 0 ? pe.b : pe.a;
                    if (side == 0) r.impulseA += cp.normal * float(pt.getAppliedImpulse());
                    contacts_.push_back(cp);
                }
            }
        }
        r.count = r.contactsB - r.contactsA;
    };

    size_t i = 0, j = 0;
    const size_t ne = entries_.size(), ns = state_.size();
    while (i < ne || j < ns) {
        const bool takeEntry = i < ne && (j >= ns || pairLess(entries_[i], state_[j]));
        const bool takeState = j < ns && (i >= ne || pairLess(state_[j], entries_[i]));
        if (takeState) {  // not seen this step
            const PairState& s = state_[j++];
            Collider* sa = s.a.get();
            Collider* sb = s.b.get();
            // Skipped while both sleep: still touching (two statics, say once a body was removed, end).
            if (sa && sb && (sa->body_ || sb->body_) && asleep(*sa) && asleep(*sb)) {
                next_.push_back(s);
                continue;
            }
            if (s.entered && sa && sb && (listens(*sa) || listens(*sb))) {
                Report r{};
                r.kind = Report::Exit;
                r.trigger = s.trigger;
                r.entered = s.entered;
                r.key = s.key;
                r.a = s.a;
                r.b = s.b;
                r.velocityA = velocityOf(sa);
                r.velocityB = velocityOf(sb);
                reports_.push_back(r);
            }
            continue;
        }
        size_t end = i + 1;
        while (end < ne && !pairLess(entries_[i], entries_[end])) ++end;
        const PairEntry& e = entries_[i];
        Report r{};
        r.trigger = e.trigger;
        r.key = e.key;
        r.a = e.a;
        r.b = e.b;
        r.velocityA = velocityOf(e.a);
        r.velocityB = velocityOf(e.b);
        if (takeEntry) {  // new: a trigger pair starts on overlap, a collision pair within the contact offset
            float closest = kUnknownDistance;
            for (size_t k = i; k < end; ++k) closest = std::min(closest, minDistance(entries_[k]));
            if (closest <= (e.trigger ? 0.f : kContactOffset)) {
                // Nobody listening: track the pair, build nothing. Its enter counts as heard by both
                // sides, so behaviours added while it lasts still get the exit.
                const bool heard = listens(*e.a) || listens(*e.b);
                next_.push_back({e.key, e.trigger, uint8_t(heard ? 0 : 3), e.a, e.b});
                if (!heard) {
                    i = end;
                    continue;
                }
                r.kind = Report::Enter;
                if (!e.trigger) addContacts(r, i, end);
                reports_.push_back(r);
            }
        } else {  // still touching
            next_.push_back(state_[j++]);
            if ((!asleep(*e.a) || !asleep(*e.b)) && (listens(*e.a) || listens(*e.b))) {
                r.kind = Report::Stay;
                if (!e.trigger) addContacts(r, i, end);
                reports_.push_back(r);
            }
        }
        i = end;
    }
    state_.swap(next_);
}

void Physics::deliverReports() {
    // Handlers may add or remove colliders; the reports and contacts were copied out, so they stay valid.
    for (size_t i = 0; i < reports_.size(); ++i) deliver(reports_[i]);
}

Physics::Side Physics::sideOf(const Report& r, bool forA) const {
    Side s;
    const Vec3 self = forA ? r.velocityA : r.velocityB;
    const Vec3 other = forA ? r.velocityB : r.velocityA;
    s.relativeVelocity = other - self;
    if (r.count) {
        s.contacts = std::span<const ContactPoint>(contacts_.data() + (forA ? r.contactsA : r.contactsB), r.count);
        s.impulse = forA ? r.impulseA : -r.impulseA;
    }
    return s;
}

void Physics::deliver(Report& r) {
    auto stateOf = [&]() -> PairState* {
        auto it = std::lower_bound(state_.begin(), state_.end(), r,
                                   [](const PairState& s, const Report& x) { return pairLess(s, x); });
        return it != state_.end() && it->key == r.key && it->trigger == r.trigger ? &*it : nullptr;
    };
    for (int side = 0; side < 2; ++side) {
        const bool forA = side == 0;
        Collider* self = (forA ? r.a : r.b).get();
        Collider* other = (forA ? r.b : r.a).get();
        if (!self || !other || !self->system_) continue;
        if (r.kind == Report::Exit) {
            if (!(r.entered & (forA ? 1u : 2u))) continue;
        } else {
            if (!other->system_) continue;  // it left; its leaving was reported already
            PairState* s = stateOf();
            if (!s) continue;
            if (r.kind == Report::Enter) s->entered |= uint8_t(forA ? 1u : 2u);
        }
        Side s = sideOf(r, forA);
        s.otherBody = other->body_;
        deliverSide(r.kind, r.trigger, *self, *other, s);
    }
}

void Physics::deliverSide(int kind, bool trigger, Collider& self, Collider& other, const Side& side) {
    // The receivers: the collider's object, and its body's object when the collider sits below it.
    Handle<GameObject> targets[2] = {&self.gameObject(), nullptr};
    if (self.body_ && &self.body_->gameObject() != &self.gameObject()) targets[1] = &self.body_->gameObject();
    const Handle<Collider> otherHandle(&other);

    // Behaviours are gathered first and re-checked before each call, so a handler may destroy anything.
    constexpr size_t kInline = 16;
    Handle<Behaviour> inlineList[kInline];
    std::vector<Handle<Behaviour>> overflow;
    for (const Handle<GameObject>& target : targets) {
        GameObject* o = target.get();
        if (!o) continue;
        size_t n = 0;
        overflow.clear();
        engine_.forEachLiveBehaviour(*o, [&](Behaviour& b) {
            if (n < kInline) inlineList[n] = &b;
            else overflow.push_back(&b);
            ++n;
        });
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = (i < kInline ? inlineList[i] : overflow[i - kInline]).get();
            Collider* oc = otherHandle.get();
            if (!oc) return;
            if (!b || !b->isLive()) continue;
            if (trigger) {
                switch (kind) {
                    case Report::Enter:
                        engine_.guarded("onTriggerEnter", *b, [&] { b->onTriggerEnter(*oc); });
                        break;
                    case Report::Stay:
                        engine_.guarded("onTriggerStay", *b, [&] { b->onTriggerStay(*oc); });
                        break;
                    default:
                        engine_.guarded("onTriggerExit", *b, [&] { b->onTriggerExit(*oc); });
                        break;
                }
                continue;
            }
            Collision c;
            c.collider = oc;
            c.rigidbody = oc->system_ ? oc->body_ : side.otherBody;
            c.gameObject = &oc->gameObject();
            c.transform = &oc->transform();
            c.relativeVelocity = side.relativeVelocity;
            c.impulse = side.impulse;
            c.contacts = side.contacts;
            switch (kind) {
                case Report::Enter:
                    engine_.guarded("onCollisionEnter", *b, [&] { b->onCollisionEnter(c); });
                    break;
                case Report::Stay:
                    engine_.guarded("onCollisionStay", *b, [&] { b->onCollisionStay(c); });
                    break;
                default:
                    engine_.guarded("onCollisionExit", *b, [&] { b->onCollisionExit(c); });
                    break;
            }
        }
    }
}

// ---- queries --------------------------------------------------------------------------------------------

void Physics::prepareQueries() {
    syncAll();
    if (aabbsStale_) {
        world_->updateAabbs();  // bodies moved in the last step; Bullet refreshes bounds only at the next
        aabbsStale_ = false;
    }
}

bool Physics::raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask, QueryTriggers q) {
    const float len = glm::length(ray.direction);
    if (!(len > 1e-9f) || !(maxDistance > 0.f) || layerMask == 0) return false;
    prepareQueries();
    const Vec3 dir = ray.direction / len;
    const float dist = std::min(maxDistance, kMaxRayDistance);
    struct Closest final : btCollisionWorld::RayResultCallback {
        uint32_t mask = 0;
        bool triggers = true;
        Collider* collider = nullptr;
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* p) const override {
            return (uint32_t(p->m_collisionFilterGroup) & mask) != 0;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = colliderAt(*r.m_collisionObject, child);
            if (!c || !(mask & (1u << c->layer_)) || (!triggers && c->registeredTrigger_)) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            collider = c;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.mask = layerMask;
    cb.triggers = hitsTriggers(q);
    world_->rayTest(bt::vec(ray.origin), bt::vec(ray.origin + dir * dist), cb);
    if (!cb.collider) return false;
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.point = ray.origin + dir * hit.distance;
    hit.normal = glm::normalize(bt::vec(cb.normal));
    hit.collider = cb.collider;
    hit.rigidbody = cb.collider->body_;
    return true;
}

int Physics::raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out, uint32_t layerMask,
                        QueryTriggers q) {
    out.clear();
    const float len = glm::length(ray.direction);
    if (!(len > 1e-9f) || !(maxDistance > 0.f) || layerMask == 0) return 0;
    prepareQueries();
    const Vec3 dir = ray.direction / len;
    const float dist = std::min(maxDistance, kMaxRayDistance);
    struct All final : btCollisionWorld::RayResultCallback {
        uint32_t mask = 0;
        bool triggers = true;
        Vec3 origin{0.f}, dir{0.f};
        float dist = 0.f;
        std::vector<RaycastHit>* out = nullptr;
        bool needsCollision(btBroadphaseProxy* p) const override {
            return (uint32_t(p->m_collisionFilterGroup) & mask) != 0;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = colliderAt(*r.m_collisionObject, child);
            if (!c || !(mask & (1u << c->layer_)) || (!triggers && c->registeredTrigger_)) return m_closestHitFraction;
            m_collisionObject = r.m_collisionObject;  // marks "has hit"; the fraction stays open for the rest
            RaycastHit h;
            h.distance = float(r.m_hitFraction) * dist;
            h.point = origin + dir * h.distance;
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            h.normal = glm::normalize(bt::vec(n));
            h.collider = c;
            h.rigidbody = c->body_;
            out->push_back(h);
            return m_closestHitFraction;
        }
    } cb;
    cb.mask = layerMask;
    cb.triggers = hitsTriggers(q);
    cb.origin = ray.origin;
    cb.dir = dir;
    cb.dist = dist;
    cb.out = &out;
    world_->rayTest(bt::vec(ray.origin), bt::vec(ray.origin + dir * dist), cb);
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return int(out.size());
}

int Physics::overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                           QueryTriggers q) {
    out.clear();
    if (!(radius >= 0.f) || layerMask == 0) return 0;
    prepareQueries();
    const float r = std::max(radius, 1e-4f);
    querySphere_->setUnscaledRadius(r);
    queryObject_->setWorldTransform(bt::pose(centre, Quat(1, 0, 0, 0)));

    // Candidates by bounds, then an exact shape test against each.
    struct Candidates final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* out = nullptr;
        uint32_t mask = 0;
        bool process(const btBroadphaseProxy* p) override {
            if (uint32_t(p->m_collisionFilterGroup) & mask)
                out->push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } candidates;
    candidates_.clear();
    candidates.out = &candidates_;
    candidates.mask = layerMask;
    broadphase_->aabbTest(bt::vec(centre - Vec3(r)), bt::vec(centre + Vec3(r)), candidates);

    if (++queryMark_ == 0) queryMark_ = 1;
    struct Touching final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* query = nullptr;
        uint32_t mask = 0;
        uint32_t mark = 0;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > kTouching) return 0;
            const bool queryIs0 = w0->getCollisionObject() == query;
            const btCollisionObjectWrapper* w = queryIs0 ? w1 : w0;
            int index = queryIs0 ? index1 : index0;
            if (index < 0) index = w->m_index;
            Collider* c = colliderAt(*w->getCollisionObject(), index);
            if (!c || c->queryMark_ == mark || !(mask & (1u << c->layer_)) || (!triggers && c->registeredTrigger_))
                return 0;
            c->queryMark_ = mark;
            out->push_back(c);
            return 0;
        }
    } touching;
    touching.query = queryObject_.get();
    touching.mask = layerMask;
    touching.mark = queryMark_;
    touching.triggers = hitsTriggers(q);
    touching.out = &out;
    for (const btCollisionObject* o : candidates_)
        world_->contactPairTest(queryObject_.get(), const_cast<btCollisionObject*>(o), touching);
    return int(out.size());
}

}  // namespace nb
