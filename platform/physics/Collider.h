#pragma once
// Collision shapes attached to objects.
//
// A collider on an object (or under an object) that has a live Rigidbody is part of that body: the
// body gathers the colliders on its own object and on child objects that have no body of their own
// (the nearest body up the hierarchy owns a collider). A collider with no body is static: it does not
// fall, and when code moves its transform it follows at the next physics step or query.
//
// The transform's scale applies to the shape: a box scales per axis, a sphere by the largest axis, a
// capsule's height by its axis and its radius by the larger of the other two.
//
// Each collider has its own surface (friction, bounciness and their combine modes, content fields
// "friction", "bounciness", "frictionCombine", "bounceCombine"); a body made of several colliders uses
// each part's own surface where that part touches.
//
// Trigger colliders report overlaps (onTriggerEnter/Stay/Exit) and never push anything; solid ones
// collide and report contacts (onCollisionEnter/Stay/Exit). setTrigger() switches at run time.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Owned.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/PhysicsTypes.h"

class btCollisionShape;
class btCollisionObject;

namespace nb {

class Physics;
class Rigidbody;

class Collider : public Component {
public:
    // The fields every shape shares; each shape's reflect takes them in with t.base<Collider>().
    static void reflect(TypeBuilder<Collider>& t);
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // Shape centre in the object's local space (scaled with it).
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    // Surface behaviour in contacts (see PhysicsMaterial.h). Changes apply from the next step. A trigger
    // never pushes, so its material is unused.
    PhysicsMaterial material() const { return {friction_, bounciness_, frictionCombine_, bounceCombine_}; }
    void setMaterial(const PhysicsMaterial& m);
    void setFriction(float f);    // negative values count as 0
    void setBounciness(float b);  // clamped to 0..1

    // The layer the physics system filters this collider with: its object's layer, re-read at each
    // physics step (and query) when it changed.
    int layer() const;
    // The body this collider is part of, or null for a static collider (or one not live).
    Rigidbody* attachedRigidbody() const { return body_; }
    // True while the collider takes part in the simulation (live and a physics system exists).
    bool isRegistered() const { return system_ != nullptr; }
    // World-space bounds of the shape at the transform's current pose.
    virtual Aabb bounds() const = 0;

protected:
    Collider();
    void onEnable() override;
    void onDisable() override;
    void shapeChanged();  // a shape setting changed: rebuilt at the next step or query

    // World-space centre of the shape and the scale applied to its dimensions (absolute values).
    Vec3 worldCenter() const;
    Vec3 absScale() const;

private:
    friend class Physics;
    friend class ContactReports;
    virtual Owned<btCollisionShape> makeShape(Vec3 absScale) const = 0;
    virtual float volume(Vec3 absScale) const = 0;

    Vec3 center_{0.f};
    bool isTrigger_ = false;
    float friction_ = PhysicsMaterial{}.friction;
    float bounciness_ = PhysicsMaterial{}.bounciness;
    PhysicsCombine frictionCombine_ = PhysicsMaterial{}.frictionCombine;
    PhysicsCombine bounceCombine_ = PhysicsMaterial{}.bounceCombine;

    // Runtime state, owned by the physics system while registered.
    Physics* system_ = nullptr;
    Rigidbody* body_ = nullptr;
    Owned<btCollisionShape> shape_;
    Owned<btCollisionObject> object_;  // own collision object: static colliders and triggers
    int32_t index_ = -1;               // in the system's collider list
    int32_t part_ = -1;                // child index in the body's compound shape
    uint32_t stamp_ = 0;               // transform change stamp last synced
    uint32_t queryMark_ = 0;           // de-duplicates results within one query
    uint64_t listenStep_ = 0;          // step at which `listens_` was found
    bool listens_ = false;             // live behaviours hear this collider's reports
    int layer_ = 0;
    Vec3 builtScale_{1.f};
    bool registeredTrigger_ = false;  // the trigger state the collider is registered with
    bool shapeDirty_ = false;
};

class BoxCollider final : public Collider {
    NB_COMPONENT(BoxCollider)
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    Aabb bounds() const override;

private:
    Owned<btCollisionShape> makeShape(Vec3 absScale) const override;
    float volume(Vec3 absScale) const override;
    Vec3 size_{1.f};
};

class SphereCollider final : public Collider {
    NB_COMPONENT(SphereCollider)
public:
    float radius() const { return radius_; }
    void setRadius(float r);
    Aabb bounds() const override;

private:
    Owned<btCollisionShape> makeShape(Vec3 absScale) const override;
    float volume(Vec3 absScale) const override;
    float radiusFor(Vec3 absScale) const;
    float radius_ = 0.5f;
};

// A capsule along one local axis: direction 0 = X, 1 = Y (default), 2 = Z. `height` is the whole
// length, caps included; it never gets shorter than the diameter.
class CapsuleCollider final : public Collider {
    NB_COMPONENT(CapsuleCollider)
public:
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);  // 0, 1 or 2; other values are refused with a logged warning
    Aabb bounds() const override;

private:
    Owned<btCollisionShape> makeShape(Vec3 absScale) const override;
    float volume(Vec3 absScale) const override;
    int axis() const;  // direction, checked
    void scaled(Vec3 absScale, float& radius, float& halfSegment) const;
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace nb
