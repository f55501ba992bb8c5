/*
 * Keeps a Bullet dynamics world in step with the engine's Rigidbody and Collider components and
 * answers ray and sphere queries against it. A solid collider under a body becomes part of that
 * body's shape, while a trigger or a collider without a body gets a collision object of its own. A
 * step runs syncAll, prepareBodies, Bullet's step, writeBack and the contact reports, in that
 * order; queries run syncAll first as well. Change stamps kept per body and collider tell moves
 * made by other code from poses written here, so code that takes in or writes a pose must also
 * record the stamp.
 */
#include "platform/physics/Physics.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ContactReports.h"
#include "platform/services/Log.h"

namespace nb {

namespace {

constexpr int kContactPoolSize = 1024;  // contact manifolds and pair algorithms Bullet keeps pooled

// What a Bullet object's user pointer is.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

constexpr float kMaxRayDistance = 1e6f;  // longer rays lose all precision in Bullet's float tests
constexpr float kTouching = 1e-4f;       // overlap queries count a contact this close as touching

// Keeps the layer usable as a shift count in `1u << layer`: -3 becomes 0 and 40 becomes 31.
int clampLayer(int layer) { return layer < 0 ? 0 : layer > 31 ? 31 : layer; }

// Reading the world pose cleans the transform, so the next move of it (or of an ancestor) bumps its stamp.
uint32_t cleanStamp(const Transform& t) {
    (void)t.localToWorld();
    return t.changeStamp();
}

// The same for a pose just written back: a root has no ancestor whose move could pass it by unstamped (its
// own moves always stamp it), so its world pose is left to be worked out when someone reads it.
uint32_t writtenStamp(const Transform& t) { return t.parent() ? cleanStamp(t) : t.changeStamp(); }

}  // namespace

// Decides at the broadphase which objects may pair at all (layers, statics, a body's own parts).
struct Physics::BroadphaseFilter final : btOverlapFilterCallback {
    // Each side must accept the other. The group holds an object's layer bits (for a body, those
    // of all its solid parts) and the mask is the union of the matrix rows of those layers. For a
    // body with mixed layers a pass therefore means only that some part may collide;
    // childPairWanted decides for the single parts of a compound.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        return pairWanted(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                          *static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

// Applies the rules that layers cannot express. Without a trigger, two kinematic bodies do not
// pair, nor does a kinematic body with a static collider. The answer uses appliedKinematic_ and
// registeredTrigger_, the state Bullet was last given, rather than flags that may have changed
// since the last sync.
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
            // An own object is a trigger or a static solid, so it does not count as dynamic. A
            // trigger's body is still recorded, which keeps the trigger from meeting the solids of
            // its own body.
            auto* c = static_cast<Collider*>(o.getUserPointer());
            w = {c->body_, c->registeredTrigger_, false, true};
        }
        return w;
    };
    const Who wa = who(a), wb = who(b);
    // An object without one of our two tags is left to the layer masks alone.
    if (!wa.known || !wb.known) return true;
    if (wa.body && wa.body == wb.body) return false;  // a body's parts never meet each other
    // Tested before the trigger rule, so a trigger without a body does not notice other colliders
    // without a body.
    if (!wa.body && !wb.body) return false;           // two static colliders
    if (wa.trigger || wb.trigger) return true;
    return wa.dynamic || wb.dynamic;  // solids need something the solver can move
}

// Compound children carry their own layers; Bullet asks before testing a child against another shape.
bool Physics::childPairWanted(const btCollisionShape* s0, const btCollisionShape* s1) {
    // buildShape stores the collider in each shape it makes. A compound and the shared empty shape
    // carry no collider, and a pair with such a shape goes ahead. The hook is a plain function
    // without a Physics pointer, so the layer matrix is reached through the collider's system.
    auto* a = static_cast<const Collider*>(s0->getUserPointer());
    auto* b = static_cast<const Collider*>(s1->getUserPointer());
    if (!a || !b || !a->system_) return true;
    return a->system_->layersCollide(a->layer_, b->layer_);
}

// Finds the component behind a Bullet hit. For a compound, the child index is also the index in
// solids_, because rebuildBody adds the children in that order. A body with a single lined-up part
// ignores the index. A compound hit without a usable index gives null, which the queries below
// treat as no hit.
Collider* Physics::colliderAt(const btCollisionObject& o, int childIndex) {
    if (o.getUserIndex() == kColliderObject) return static_cast<Collider*>(o.getUserPointer());
    if (o.getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<Rigidbody*>(o.getUserPointer());
    if (b->solids_.empty()) return nullptr;
    if (!b->usesCompound_) return b->solids_[0];
    if (childIndex >= 0 && size_t(childIndex) < b->solids_.size()) return b->solids_[size_t(childIndex)];
    return nullptr;
}

bool Physics::usesCompound(const btCollisionObject& o) {
    return o.getUserIndex() == kBodyObject && static_cast<const Rigidbody*>(o.getUserPointer())->usesCompound_;
}

// ---- life -----------------------------------------------------------------------------------------------

Physics::Physics(Engine& engine) : engine_(engine) {
    // All rows start full, so every layer collides with every layer until setLayerCollision clears
    // bits.
    layerRows_.fill(~0u);
    // Bullet's default pools hold 4,096 contact manifolds and pair algorithms (4.4 MiB, most of a
    // headless launch's heap); a level touches a few dozen pairs at once. Beyond the pools Bullet
    // allocates, so a heap of a thousand balls still works, only without the pool.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    config_ = makeOwned<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = makeOwned<btCollisionDispatcher>(config_.get());
    reports_ = std::make_unique<ContactReports>(engine_, *dispatcher_);
    broadphase_ = makeOwned<btDbvtBroadphase>();
    solver_ = makeOwned<btSequentialImpulseConstraintSolver>();
    world_ = makeOwned<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(bt::vec(gravity_));  // bodies take theirs from us each step (drag scales it)
    world_->setForceUpdateAllAabbs(false);  // statics update when they move, not every step
    filter_ = std::make_unique<BroadphaseFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Bullet has one such hook for the whole process, so a hook that is already installed is kept.
    // The destructor clears a hook only when it still points at ours.
    if (!gCompoundChildShapePairCallback) gCompoundChildShapePairCallback = &Physics::childPairWanted;
    if (!gCompoundCompoundChildShapePairCallback) gCompoundCompoundChildShapePairCallback = &Physics::childPairWanted;
    if (!gContactAddedCallback) gContactAddedCallback = &Physics::combineSurfaces;
    emptyShape_ = makeOwned<btEmptyShape>();
    querySphere_ = makeOwned<btSphereShape>(1.f);
    queryObject_ = makeOwned<btCollisionObject>();
    queryObject_->setCollisionShape(querySphere_.get());

    colliders_.reserve(1024);
    bodies_.reserve(1024);
    // Two lists for each of 1024 bodies. This capacity is also the limit at which giveSpareList
    // stops keeping lists.
    spareLists_.reserve(2048);
    parts_.reserve(64);
    candidates_.reserve(64);

    engine_.services().physics = this;

    // Take in what is already live: bodies first, so colliders find them.
    std::vector<GameObject*> stack(engine_.rootObjects().rbegin(), engine_.rootObjects().rend());
    std::vector<GameObject*> order;
    // Walks depth first with children pushed in reverse, so `order` has parents before children
    // and siblings in their own order. An inactive object drops out together with everything below
    // it.
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        order.push_back(o);
        const auto& kids = o->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    // No collider belongs to this system yet, so the search for colliders inside addBody takes
    // none over. Each one is attached once, in the second pass, when all bodies can be found.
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
        // The velocities are kept in the component, and addBody gives them to the next Bullet
        // body, so motion survives a change of system.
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
    // Colliders come after the bodies, because a body's Bullet object and compound point at the
    // shapes freed here.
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
    // The world holds plain pointers to the dispatcher, broadphase, solver and configuration, so
    // it has to go before them.
    world_.reset();
}

size_t Physics::contactPairCount() const { return reports_->pairCount(); }

// ---- settings -------------------------------------------------------------------------------------------

void Physics::setGravity(Vec3 g) {
    gravity_ = g;
    // prepareBodies passes gravity on only to bodies that are awake or have forces waiting. A
    // sleeping body would hang where it is under the new gravity, so dynamic bodies are woken.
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
        // Both rows are written to keep the matrix symmetric: for layers 2 and 5, row 2 gets bit 5
        // and row 5 gets bit 2. The broadphase filter asks both directions, and layersCollide
        // reads just one row.
        layerRows_[size_t(a)] |= 1u << b;
        layerRows_[size_t(b)] |= 1u << a;
    } else {
        layerRows_[size_t(a)] &= ~(1u << b);
        layerRows_[size_t(b)] &= ~(1u << a);
    }
    // Objects already in the world still carry masks made from the old rows. The next syncAll puts
    // them in again with new ones, so several changes in a row cost one pass.
    filterDirty_ = true;
}

bool Physics::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (layerRows_[size_t(a)] >> b) & 1u;
}

// Joins the rows of all the given layers: bits 0b101 give row 0 | row 2. A body without solid
// parts passes 0 and gets 0, so it pairs with nothing.
uint32_t Physics::layerMaskOf(uint32_t bits) const {
    uint32_t mask = 0;
    for (int l = 0; l < 32; ++l)
        if (bits & (1u << l)) mask |= layerRows_[size_t(l)];
    return mask;
}

void Physics::setSleepThresholds(float linear, float angularDegrees) {
    sleepLinear_ = std::max(linear, 0.f);
    // Bullet works in radians, so 90 degrees is stored as about 1.571. The stored values also
    // serve bodies added later.
    sleepAngular_ = glm::radians(std::max(angularDegrees, 0.f));
    for (Rigidbody* b : bodies_) b->body_->setSleepingThresholds(sleepLinear_, sleepAngular_);
}

bool Physics::hitsTriggers(QueryTriggers q) const {
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && queriesHitTriggers_);
}

// ---- colliders ------------------------------------------------------------------------------------------

Rigidbody* Physics::findBody(const Collider& c) const {
    // Rigidbody is final, so its type descriptor names it exactly: a dynamic_cast per component of
    // every moved collider's ancestors was a quarter of a level's headless frame.
    static const TypeInfo& bodyType = typeInfoOf<Rigidbody>();
    // Walks up from the collider's own object and returns the nearest body registered with this
    // system. A body that is not registered is passed over, and removeBody relies on that when it
    // looks for the next body up.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (&comp->typeInfo() == &bodyType)
                if (auto* b = static_cast<Rigidbody*>(comp.get()); b->system_ == this) return b;
    return nullptr;
}

void Physics::addCollider(Collider& c) {
    if (c.system_) return;
    c.system_ = this;
    c.index_ = int32_t(colliders_.size());
    colliders_.push_back(&c);
    c.layer_ = clampLayer(c.gameObject().layer);
    // Marks the shape for building, since the collider's size may have changed while it was
    // outside the system.
    c.shapeDirty_ = true;
    attach(c, findBody(c));
}

void Physics::removeCollider(Collider& c) {
    if (c.system_ != this) return;
    Rigidbody* hadBody = c.body_;
    // Takes the shape out of use first: afterwards no collision object or compound points at it,
    // and it can be freed below.
    detach(c);
    // The last entry fills the gap, so the rest of the list does not shift. index_ is set to -1
    // only after the swap, which also covers the case where `c` is itself the last entry.
    Collider* last = colliders_.back();
    colliders_[size_t(c.index_)] = last;
    last->index_ = c.index_;
    colliders_.pop_back();
    c.index_ = -1;
    c.shape_.reset();
    c.system_ = nullptr;
    // Comes last because the handlers it reaches may add or remove components, and by now the
    // lists are whole again. detach has cleared c.body_, so the former body is passed separately.
    reports_->colliderLeft(c, hadBody);
}

void Physics::attach(Collider& c, Rigidbody* body) {
    c.body_ = body;
    // Remembers which form is being registered; syncAll compares it with isTrigger_ to notice a
    // switch.
    c.registeredTrigger_ = c.isTrigger_;
    if (body && !c.registeredTrigger_) {
        // A solid part: the body's compound takes it in at its rebuild (now, so queries see it).
        c.part_ = int32_t(body->solids_.size());
        body->solids_.push_back(&c);
        body->shapeDirty_ = true;
        if (body->body_) rebuildBody(*body);
        return;
    }
    // A shape that still fits is kept, so a collider that only changes its body does not pay for a
    // new one.
    if (!c.shape_ || c.shapeDirty_ || c.absScale() != c.builtScale_) buildShape(c);
    addOwnObject(c);
    if (body) body->triggers_.push_back(&c);
}

void Physics::detach(Collider& c) {
    Rigidbody* body = c.body_;
    // object_ tells the two forms apart: with it the collider is a trigger or a static, without it
    // but with a body it is a solid part.
    if (c.object_) {
        removeOwnObject(c);
        if (body) std::erase(body->triggers_, &c);
    } else if (body) {
        auto& s = body->solids_;
        s.erase(std::find(s.begin(), s.end(), &c));
        // The later parts move down by one, and part_ has to stay equal to the index in solids_,
        // which is also the child index in the compound.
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

// Makes the shape with the world scale built in, and records that scale so a later change can be
// noticed. The old shape is replaced here, so nothing in Bullet may still use it: callers first
// remove the own object, or, in rebuildBody, switch the body to the empty shape.
void Physics::buildShape(Collider& c) {
    const Vec3 s = c.absScale();
    Owned<btCollisionShape> shape = c.makeShape(s);
    shape->setUserPointer(&c);
    c.shape_ = std::move(shape);
    c.builtScale_ = s;
    c.shapeDirty_ = false;
}

void Physics::addOwnObject(Collider& c) {
    auto o = makeOwned<btCollisionObject>();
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
    // Placed before it enters the world, so the broadphase starts with the right bounds.
    placeOwnObject(c);
    // The layer becomes one group bit: layer 3 gives 8.
    const uint32_t bits = 1u << c.layer_;
    world_->addCollisionObject(c.object_.get(), int(bits), int(layerMaskOf(bits)));
    // Bodies asleep where the collider appears have to wake up to collide with it.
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
    // The world does not refresh the bounds of inactive objects at each step, so a moved one is
    // updated by hand. An object without a broadphase handle has not been added yet and has no
    // bounds to update.
    if (c.object_->getBroadphaseHandle()) world_->updateSingleAabb(c.object_.get());
    // Recorded so that the next syncAll does not take this placement for a new move.
    c.stamp_ = t.changeStamp();
}

namespace {
constexpr btScalar kWakePad = 0.05f;  // a body resting on a collider touches it within this
// Bullet's fat bounds; a body list longer than this is searched through the broadphase's trees instead.
constexpr size_t kBodiesScanned = 48;

// The pad goes on both ends of each axis: an object from 0 to 1 is searched as -0.05 to 1.05.
btDbvtVolume wakeBounds(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 pad(kWakePad, kWakePad, kWakePad);
    return btDbvtVolume::FromMM(lo - pad, hi + pad);
}
}  // namespace

void Physics::wakeAround(const btCollisionObject& o) {
    const btDbvtVolume v = wakeBounds(o);
    wakeTouching(v, v);
}

// Wakes every dynamic body whose broadphase bounds touch `a` or `b`: exactly the bodies a broadphase
// query of each box finds. A level has few bodies and many static colliders, so walking the bodies
// costs far less than walking both of the broadphase's trees twice for every collider a piece moves.
void Physics::wakeTouching(const btDbvtVolume& a, const btDbvtVolume& b) {
    if (bodies_.size() <= kBodiesScanned) {
        for (Rigidbody* body : bodies_) {
            btRigidBody& rb = *body->body_;
            // The cast depends on the constructor making a btDbvtBroadphase, whose handles are
            // btDbvtProxy objects; another broadphase type would break it here and in the callback
            // below. A body that is out of the world has no proxy and is skipped.
            const auto* proxy = static_cast<const btDbvtProxy*>(rb.getBroadphaseHandle());
            if (!proxy || rb.isStaticOrKinematicObject()) continue;
            if (Intersect(proxy->leaf->volume, a) || Intersect(proxy->leaf->volume, b)) rb.activate(true);
        }
        return;
    }
    struct Wake final : btBroadphaseAabbCallback {
        const btDbvtVolume* a = nullptr;
        const btDbvtVolume* b = nullptr;
        bool process(const btBroadphaseProxy* p) override {
            const btDbvtVolume& v = static_cast<const btDbvtProxy*>(p)->leaf->volume;
            // The tree is searched once with a box around both volumes, which can cover much empty
            // space after a long move. Each find is therefore tested against the two real boxes.
            if (Intersect(v, *a) || Intersect(v, *b))
                if (btRigidBody* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject)))
                    if (!rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } wake;
    wake.a = &a;
    wake.b = &b;
    btDbvtVolume both;
    Merge(a, b, both);
    broadphase_->aabbTest(both.Mins(), both.Maxs(), wake);
}

// ---- bodies ---------------------------------------------------------------------------------------------

void Physics::addBody(Rigidbody& b) {
    if (b.system_) return;
    // Set before the search for colliders below, because findBody sees only bodies that carry this
    // system.
    b.system_ = this;
    b.index_ = int32_t(bodies_.size());
    bodies_.push_back(&b);
    // The shape and inertia are placeholders that rebuildBody replaces at the end. There is no
    // motion state: poses go in through placeBody and rebuildBody and come out through writeBack.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, emptyShape_.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0;  // drag is ours: 1 / (1 + drag * step)
    info.m_angularDamping = 0;
    b.body_ = makeOwned<btRigidBody>(info);
    btRigidBody& rb = *b.body_;
    rb.setUserPointer(&b);
    rb.setUserIndex(kBodyObject);
    // Without this flag, adding the body to the world would overwrite its gravity with the
    // world's, and the body is added again at every rebuild.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    rb.setSleepingThresholds(sleepLinear_, sleepAngular_);
    rb.setLinearVelocity(bt::vec(b.pendingVelocity_));
    rb.setAngularVelocity(bt::vec(b.pendingAngularVelocity_));
    takeSpareList(b.solids_);
    takeSpareList(b.triggers_);
    b.appliedConstraints_ = ~b.constraints_;  // force the first apply
    b.shapeDirty_ = true;
    b.inWorld_ = false;
    // Take over the colliders below that now belong to this body.
    scratch_.clear();
    b.gameObject().getComponentsInChildren<Collider>(scratch_);
    for (Collider* c : scratch_)
        if (c->system_ == this && c->body_ != &b && findBody(*c) == &b) {
            // Leaves the former body or the static form first. The collider is then entered by
            // hand instead of through attach, which would rebuild this body for every solid part;
            // one rebuild after the loop serves them all.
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
    std::vector<Collider*>& parts = parts_;
    // Copied out, because the body's own lists are emptied and given back before the colliders
    // find a new place.
    parts.assign(b.solids_.begin(), b.solids_.end());
    parts.insert(parts.end(), b.triggers_.begin(), b.triggers_.end());
    for (Collider* c : b.triggers_) removeOwnObject(*c);
    b.solids_.clear();
    b.triggers_.clear();
    giveSpareList(b.solids_);
    giveSpareList(b.triggers_);
    // The links are cleared by hand, since detach would rebuild the departing body once for each
    // solid part.
    for (Collider* c : parts) {
        c->body_ = nullptr;
        c->part_ = -1;
    }
    // Kept for a later addBody, so a body that is switched off and on again goes on at its old
    // speed.
    b.pendingVelocity_ = bt::vec(rb.getLinearVelocity());
    b.pendingAngularVelocity_ = bt::vec(rb.getAngularVelocity());
    // The Bullet body goes before the compound it points at. The part shapes belong to the
    // colliders and live on.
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

namespace {
constexpr size_t kListRoom = 4;  // colliders a reserved body list holds before it grows
}

void Physics::reserveBodies(size_t count) {
    // Makes the allocations for `count` coming bodies ahead of time. For 100 bodies the spare
    // lists are topped up to 200, counting those already there.
    bodies_.reserve(bodies_.size() + count);
    Rigidbody::reservePool(count);
    // Two lists a body (its solids and its triggers).
    while (spareLists_.size() < 2 * count) spareLists_.emplace_back().reserve(kListRoom);
}

void Physics::takeSpareList(std::vector<Collider*>& list) {
    // A list that already has room keeps it. With no spare list left, the vector simply allocates
    // on its first entry.
    if (list.capacity() > 0 || spareLists_.empty()) return;
    list = std::move(spareLists_.back());
    spareLists_.pop_back();
}

void Physics::giveSpareList(std::vector<Collider*>& list) {
    // Stops at the reserved capacity, so giving a list back does not itself allocate. A list that
    // is turned away keeps its memory.
    if (list.capacity() == 0 || spareLists_.size() == spareLists_.capacity()) return;
    spareLists_.push_back(std::move(list));
    // A moved-from vector is only promised to be valid, not empty, so it is cleared explicitly.
    list.clear();
}

// Makes the shape, centre of mass, mass, flags and pose anew from the components. The body leaves
// the world and enters it again, which drops its old pairs and gives Bullet its new layer bits.
void Physics::rebuildBody(Rigidbody& b) {
    btRigidBody& rb = *b.body_;
    if (b.inWorld_) {
        world_->removeRigidBody(&rb);
        b.inWorld_ = false;
    }
    // The body must let go of the compound and part shapes before they are freed or rebuilt below.
    rb.setCollisionShape(emptyShape_.get());
    b.compound_.reset();
    b.usesCompound_ = false;

    const Transform& t = b.transform();
    const Vec3 origin = t.position();
    const Quat rot = t.rotation();
    // For a unit quaternion the conjugate is the inverse, and cheaper.
    const Quat inv = glm::conjugate(rot);

    // Parts relative to the body's origin (rotated frame, unscaled), and the volume-weighted centre.
    Vec3 com{0.f};
    float volume = 0.f;
    uint32_t bits = 0;
    for (Collider* c : b.solids_) {
        if (!c->shape_ || c->shapeDirty_ || c->absScale() != c->builtScale_) buildShape(*c);
        const Vec3 rel = inv * (c->transform().transformPoint(c->center_) - origin);
        // The floor gives a part without volume a tiny weight, so the division after the loop
        // stays defined and a lone flat part still sets the centre.
        const float v = std::max(c->volume(c->builtScale_), 1e-9f);
        // Sums position times volume: volume 1 at x = 0 and volume 3 at x = 2 give 6 / 4, a centre
        // at x = 1.5. Without parts the centre stays at the body's origin.
        com += rel * v;
        volume += v;
        bits |= 1u << c->layer_;
        c->stamp_ = cleanStamp(c->transform());
    }
    if (volume > 0.f) com /= volume;

    btCollisionShape* shape = emptyShape_.get();
    // The dot product with the identity is the cosine of half the angle between part and body;
    // above 1 - 1e-6 they differ by less than about 0.16 degrees. abs is needed because q and -q
    // are the same rotation. An offset needs no compound, since the centre of mass then lies at
    // the part's centre.
    if (b.solids_.size() == 1 &&
        std::abs(glm::dot(inv * b.solids_[0]->transform().rotation(), Quat(1, 0, 0, 0))) > 1 - 1e-6f) {
        shape = b.solids_[0]->shape_.get();  // one part, lined up with the body: no compound needed
    } else if (!b.solids_.empty()) {
        b.compound_ = makeOwned<btCompoundShape>(true, int(b.solids_.size()));
        for (Collider* c : b.solids_) {
            const Transform& ct = c->transform();
            // Bullet puts a body's origin at its centre of mass, so children are placed relative
            // to that: with the centre at 1.5, parts at 0 and 2 go to -1.5 and 0.5. The order of
            // solids_ must be kept here, because colliderAt uses the child index to find the part.
            const Vec3 rel = inv * (ct.transformPoint(c->center_) - origin) - com;
            b.compound_->addChildShape(bt::pose(rel, inv * ct.rotation()), c->shape_.get());
        }
        shape = b.compound_.get();
        b.usesCompound_ = true;
    }
    rb.setCollisionShape(shape);
    b.centerOfMass_ = com;

    b.appliedKinematic_ = b.isKinematic_;
    b.appliedMass_ = b.mass_;
    int flags = rb.getCollisionFlags();
    if (b.appliedKinematic_) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        // `flags` was read before setMassProps, which marks a body of zero mass as static. Writing
        // the earlier value back with the kinematic bit leaves the body kinematic and not static.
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
    // Makes the constraints differ from the applied ones, so applySettings sets the factors again.
    // The kinematic flag and the mass already match at this point, so that call cannot lead back
    // into rebuildBody.
    b.appliedConstraints_ = ~b.constraints_;
    applySettings(b);  // constraints

    const btTransform pose = bt::pose(origin + rot * com, rot);
    rb.setCenterOfMassTransform(pose);  // also the interpolation pose: no made-up kinematic velocity
    // The pose has just been taken in, so syncAll must not see it as a teleport.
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
    // A switch between kinematic and dynamic changes mass, flags and activation together, so it
    // goes through the full rebuild, which applies the other settings too.
    if (b.isKinematic_ != b.appliedKinematic_) {
        rebuildBody(b);
        return;
    }
    if (b.mass_ != b.appliedMass_) {
        // Recorded for a kinematic body as well, although Bullet keeps mass zero for it; the
        // rebuild that makes it dynamic reads mass_ anew.
        b.appliedMass_ = b.mass_;
        if (!b.appliedKinematic_) {
            btVector3 inertia(0, 0, 0);
            if (b.solids_.empty()) {
                // The same half-metre ball as in rebuildBody: 0.4 * 0.25 = 0.1.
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
        // The factors only hold back later changes, so speed already present on a frozen axis
        // would carry on. With X frozen, (3, 1, 0) becomes (0, 1, 0).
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
    // forceActivationState is needed because Bullet's ordinary setter does not leave
    // DISABLE_DEACTIVATION. The second branch acts only on that state, so a body that is normally
    // asleep is not woken.
    if (b.sleepMode_ == SleepMode::NeverSleep) rb.forceActivationState(DISABLE_DEACTIVATION);
    else if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
}

void Physics::placeBody(Rigidbody& b, Vec3 position, Quat rotation) {
    btRigidBody& rb = *b.body_;
    // `position` is the transform's origin, while Bullet wants the centre of mass. With the origin
    // at x = 10 and a centre of (1.5, 0, 0), an unrotated body goes to x = 11.5.
    const btTransform pose = bt::pose(position + rotation * b.centerOfMass_, rotation);
    if (b.appliedKinematic_) {
        rb.setWorldTransform(pose);  // Bullet derives the velocity from where it was at the last step
    } else {
        rb.setCenterOfMassTransform(pose);
        rb.activate(true);
    }
    // Refreshes the bounds at once, so a query made before the next step finds the body at its new
    // place.
    if (b.inWorld_) world_->updateSingleAabb(&rb);
}

// Called after writeBack has moved the transform. Without the new stamps the next syncAll would
// take our own write for a teleport, placing the body again and waking it.
void Physics::recordStamps(Rigidbody& b) {
    b.stamp_ = writtenStamp(b.transform());
    for (Collider* c : b.solids_) c->stamp_ = writtenStamp(c->transform());
    const int state = b.body_->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING;
    for (Collider* c : b.triggers_) {
        placeOwnObject(*c);
        c->object_->forceActivationState(state);  // a sleeping body's triggers sleep with it
    }
}

// ---- the step -------------------------------------------------------------------------------------------

void Physics::syncAll() {
    if (filterDirty_) {
        filterDirty_ = false;
        for (Collider* c : colliders_)
            if (c->object_) {
                // Bullet takes group and mask only when an object is added, so own objects go out
                // and come back in. Bodies get their new masks from the rebuild that shapeDirty_
                // asks for.
                world_->removeCollisionObject(c->object_.get());
                const uint32_t bits = 1u << c->layer_;
                world_->addCollisionObject(c->object_.get(), int(bits), int(layerMaskOf(bits)));
            }
        for (Rigidbody* b : bodies_) b->shapeDirty_ = true;
    }
    // Reparenting moves what it reparents, so only moved colliders need their body looked up again.
    const bool reparented = engine_.reparentCount() != reparentsSeen_;
    reparentsSeen_ = engine_.reparentCount();
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        const Transform& t = c.transform();
        const uint32_t stamp = t.changeStamp();
        const int layer = clampLayer(c.gameObject().layer);
        const bool moved = stamp != c.stamp_;
        // The usual way out: nothing about this collider has changed since it was last taken in.
        if (!moved && layer == c.layer_ && c.isTrigger_ == c.registeredTrigger_ && !c.shapeDirty_) continue;
        const bool layerChanged = layer != c.layer_;
        c.layer_ = layer;
        if (moved) {
            // A change of scale on the object or an ancestor also shows up as a move, and the
            // scale is built into the shape.
            if (c.absScale() != c.builtScale_) c.shapeDirty_ = true;
            if (reparented && findBody(c) != c.body_) {  // reparented under (or away from) a body
                reattach(c);
                continue;
            }
        }
        // The switch changes the collider's form, from a part of the body to an object of its own
        // or back, so it is registered again from the start.
        if (c.isTrigger_ != c.registeredTrigger_) {
            reattach(c);
            continue;
        }
        if (c.object_) {
            if (c.shapeDirty_ || layerChanged) {
                // The object leaves the world before its shape is replaced. A change of layer
                // alone takes the same path, because group and mask are set on adding.
                removeOwnObject(c);
                if (c.shapeDirty_) buildShape(c);
                addOwnObject(c);
            } else if (c.body_) {
                placeOwnObject(c);
            } else {
                const btDbvtVolume was = wakeBounds(*c.object_);  // what slept against it, where it was
                placeOwnObject(c);
                wakeTouching(was, wakeBounds(*c.object_));  // and where it goes
            }
        } else if (c.body_) {
            // A part on the body's own object moves with the body; a part on a child moved by itself.
            if (c.shapeDirty_ || layerChanged || &c.gameObject() != &c.body_->gameObject()) c.body_->shapeDirty_ = true;
            else c.stamp_ = cleanStamp(t);
        }
    }
    // Bodies come second, because the collider pass may have marked their shapes dirty. However
    // many parts changed, each body then needs one rebuild for them.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody& b = *bodies_[i];
        if (b.isKinematic_ != b.appliedKinematic_ || b.mass_ != b.appliedMass_ ||
            b.constraints_ != b.appliedConstraints_ || b.sleepMode_ != b.appliedSleepMode_)
            applySettings(b);
        if (b.shapeDirty_) {
            rebuildBody(b);
            // The rebuild has already taken in the transform's pose and stamp, so there is no
            // teleport left to handle.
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
            // Without a position target the body keeps its present origin, found by taking the
            // rotated centre of mass back out of Bullet's pose: 11.5 - 1.5 = 10.
            const Vec3 p = b.hasMovePosition_
                               ? b.movePosition_
                               : bt::vec(now.getOrigin()) - bt::quat(now.getRotation()) * b.centerOfMass_;
            placeBody(b, p, q);
            b.hasMovePosition_ = b.hasMoveRotation_ = false;
            // Makes writeBack copy the pose to the transform; for a kinematic body this is the
            // only thing that does.
            b.moved_ = true;
        }
        // Remembered from before the step, so a body that falls asleep during it still has its
        // last pose written back.
        b.wasActive_ = rb.isActive();
        b.preStepVelocity_ = bt::vec(rb.getLinearVelocity());
        if (b.appliedKinematic_) {
            if (b.hasPending_) {
                // Forces do not move a kinematic body. They are dropped here, so they do not pile
                // up and strike when the body turns dynamic.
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
            // Force and acceleration act over the step, impulse and velocity change at once; force
            // and impulse are divided by the mass. Mass 2, force 10, impulse 4 and a step of 0.02
            // give 5 * 0.02 + 2 = 2.1.
            const Vec3 dv = (b.force_ * invMass + b.acceleration_) * step + b.impulse_ * invMass + b.velocityChange_;
            v += bt::vec(dv) * rb.getLinearFactor();
            // Torque and angular impulse go through the world-space inverse inertia, so the shape
            // and mass matter. Angular acceleration and velocity change skip it and act the same
            // on all bodies.
            const btVector3 dw = rb.getInvInertiaTensorWorld() * bt::vec(b.torque_ * step + b.angularImpulse_) +
                                 bt::vec(b.angularAcceleration_ * step + b.angularVelocityChange_);
            w += dw * rb.getAngularFactor();
            b.force_ = b.acceleration_ = b.impulse_ = b.velocityChange_ = Vec3(0.f);
            b.torque_ = b.angularAcceleration_ = b.angularImpulse_ = b.angularVelocityChange_ = Vec3(0.f);
            b.hasPending_ = false;
            // Forces given to a sleeping body wake it, and wasActive_ is corrected so that
            // writeBack includes it.
            rb.activate(true);
            b.wasActive_ = true;
        }
        // Drag: v' = (v + (a + g) * step) / (1 + drag * step). Bullet adds gravity during the step, so the
        // velocity and gravity are both scaled now.
        const float r = 1.f / (1.f + b.drag_ * step);
        // Dividing keeps the factor above zero however strong the drag: drag 0.5 with a step of
        // 0.02 gives about 0.990, and drag 1000 gives 1/21. The body slows down without being
        // thrown into reverse.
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
        // A kinematic body follows its transform, so it is written back only after a requested
        // move. A dynamic body is skipped when it slept through the whole step, which leaves its
        // transform and stamps untouched.
        const bool moved = b.appliedKinematic_ ? b.moved_ : (b.wasActive_ || rb.isActive() || b.moved_);
        b.moved_ = false;
        if (!moved) continue;
        const btTransform& tr = rb.getWorldTransform();
        const Quat q = bt::quat(tr.getRotation());
        // Turns Bullet's centre-of-mass pose back into the transform's origin, the reverse of
        // placeBody.
        b.transform().setPositionAndRotation(bt::vec(tr.getOrigin()) - q * b.centerOfMass_, q);
        recordStamps(b);
    }
    aabbsStale_ = true;
}

void Physics::physicsStep(float step) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(step > 0.f)) return;
    syncAll();
    prepareBodies(step);
    world_->stepSimulation(step, 0);  // exactly one step of `step` seconds
    ++stepCount_;
    writeBack();
    // Runs after writeBack, so handlers read the poses this step produced.
    reports_->afterStep(stepCount_);
}

// ---- reports --------------------------------------------------------------------------------------------

// ---- queries --------------------------------------------------------------------------------------------

void Physics::prepareQueries() {
    // Takes in moves, new sizes and layer changes made since the last step, so a query matches
    // what the transforms say now.
    syncAll();
    if (aabbsStale_) {
        world_->updateAabbs();  // bodies moved in the last step; Bullet refreshes bounds only at the next
        aabbsStale_ = false;
    }
}

// Collects the hits along a ray that pass the layer mask and the trigger choice: the nearest one, or
// every one when `all` is set.
struct Physics::RayHits final : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    bool triggers = true;
    Vec3 origin{0.f}, dir{0.f};
    float dist = 0.f;
    std::vector<RaycastHit>* all = nullptr;
    RaycastHit nearest;

    // The group of a body holds the layers of all its parts, so this is only a first sieve;
    // addSingleResult checks the part that was hit.
    bool needsCollision(btBroadphaseProxy* p) const override {
        return (uint32_t(p->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet passes the child's number in m_triangleIndex. Without shape info
        // -1 is used, which colliderAt accepts for anything but a compound.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = colliderAt(*r.m_collisionObject, child);
        // A rejected hit leaves the closest fraction as it was, so it does not hide what lies
        // behind it.
        if (!c || !(mask & (1u << c->layer_)) || (!triggers && c->registeredTrigger_)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;  // marks "has hit"
        RaycastHit h;
        // The fraction runs from 0 to 1 along the ray: 0.25 of a ray of length 40 is a distance of
        // 10.
        h.distance = float(r.m_hitFraction) * dist;
        h.point = origin + dir * h.distance;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = glm::normalize(bt::vec(n));
        h.collider = c;
        h.rigidbody = c->body_;
        if (all) {
            all->push_back(h);
            return m_closestHitFraction;  // the fraction stays open for the rest
        }
        // Shortening the ray makes Bullet pass over anything farther away, so the last hit stored
        // is the nearest.
        m_closestHitFraction = r.m_hitFraction;
        nearest = h;
        return r.m_hitFraction;
    }
};

bool Physics::castRay(const Ray& ray, float maxDistance, uint32_t layerMask, QueryTriggers q, RayHits& hits) {
    const float len = glm::length(ray.direction);
    // The negated tests also turn away NaN. A direction of almost no length cannot be normalised
    // and counts as a miss.
    if (!(len > 1e-9f) || !(maxDistance > 0.f) || layerMask == 0) return false;
    prepareQueries();
    hits.mask = layerMask;
    hits.triggers = hitsTriggers(q);
    hits.origin = ray.origin;
    // The direction is normalised, so distances are in world units whatever length the caller's
    // vector has.
    hits.dir = ray.direction / len;
    // The cap also makes an infinite maxDistance usable, since the end point has to be finite.
    hits.dist = std::min(maxDistance, kMaxRayDistance);
    world_->rayTest(bt::vec(ray.origin), bt::vec(ray.origin + hits.dir * hits.dist), hits);
    return hits.hasHit();
}

bool Physics::raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask, QueryTriggers q) {
    RayHits hits;
    // On a miss `hit` keeps whatever the caller had in it.
    if (!castRay(ray, maxDistance, layerMask, q, hits)) return false;
    hit = hits.nearest;
    return true;
}

int Physics::raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out, uint32_t layerMask,
                        QueryTriggers q) {
    out.clear();
    RayHits hits;
    hits.all = &out;
    // The result is not needed: after a miss or an unusable ray `out` is simply empty.
    castRay(ray, maxDistance, layerMask, q, hits);
    // Bullet reports hits in the order it walks its tree, not by distance.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return int(out.size());
}

int Physics::overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                           QueryTriggers q) {
    out.clear();
    // A radius of zero is allowed and becomes a tiny sphere below, which works as a point test.
    // Negative and NaN radii find nothing.
    if (!(radius >= 0.f) || layerMask == 0) return 0;
    prepareQueries();
    const float r = std::max(radius, 1e-4f);
    // One sphere and one object serve all overlap queries. The object is never added to the world,
    // so ray casts and the simulation do not meet it.
    querySphere_->setUnscaledRadius(r);
    queryObject_->setWorldTransform(bt::pose(centre, Quat(1, 0, 0, 0)));

    // Candidates by bounds, then an exact shape test against each.
    struct Candidates final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* out = nullptr;
        uint32_t mask = 0;
        bool process(const btBroadphaseProxy* p) override {
            // As with rays, a body passes when any of its parts is on a wanted layer; the part
            // itself is checked after the shape test.
            if (uint32_t(p->m_collisionFilterGroup) & mask)
                out->push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } candidates;
    candidates_.clear();
    candidates.out = &candidates_;
    candidates.mask = layerMask;
    broadphase_->aabbTest(bt::vec(centre - Vec3(r)), bt::vec(centre + Vec3(r)), candidates);

    // Each query gets a new number, and a collider carrying it has already been listed. Several
    // contacts or child shapes thus add a collider once, without a search through `out`. Zero is
    // left out when the counter wraps.
    if (++queryMark_ == 0) queryMark_ = 1;
    struct Touching final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* query = nullptr;
        uint32_t mask = 0;
        uint32_t mark = 0;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // The distance is negative when the shapes overlap. Bullet also reports points across
            // a small gap, and those do not count.
            if (cp.getDistance() > kTouching) return 0;
            // Bullet may hand over the two objects in either order, so the side that is not the
            // query sphere is picked here.
            const bool queryIs0 = w0->getCollisionObject() == query;
            const btCollisionObjectWrapper* w = queryIs0 ? w1 : w0;
            int index = queryIs0 ? index1 : index0;
            // When the contact names no child, the wrapper's own index is tried; for a part of a
            // compound that is the child number colliderAt needs.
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
