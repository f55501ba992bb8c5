/*
 * Holds the settings of box, sphere and capsule colliders and turns them into Bullet shapes,
 * volumes and world bounds. Enabling hands a collider to the engine's physics service; disabling
 * or destroying it withdraws it if it is registered. Setters that alter geometry store the value
 * and raise a dirty flag, so the Bullet shape is replaced later, at the next step or query.
 * makeShape() and volume() work from a scale passed in, while bounds() reads the transform at the
 * moment of the call and so needs no registration.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Physics.h"
#include "platform/services/Log.h"

namespace nb {

namespace {
constexpr float kMinDimension = 1e-3f;  // degenerate shapes are kept this thin rather than refused
constexpr float kPi = std::numbers::pi_v<float>;

float maxOf(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }
}  // namespace

// ---- Collider -------------------------------------------------------------------------------------------

void Collider::reflect(TypeBuilder<Collider>& t) {
    t.field("center", &Collider::center_)
        .field("isTrigger", &Collider::isTrigger_)
        .field("friction", &Collider::friction_)
        .field("bounciness", &Collider::bounciness_)
        .field("frictionCombine", &Collider::frictionCombine_)
        .field("bounceCombine", &Collider::bounceCombine_);
}

// Goes through the two setters so a whole material obeys the same limits as single values. The
// shape is not marked dirty, because surface values play no part in building it.
void Collider::setMaterial(const PhysicsMaterial& m) {
    setFriction(m.friction);
    setBounciness(m.bounciness);
    frictionCombine_ = m.frictionCombine;
    bounceCombine_ = m.bounceCombine;
}
// The comparison is also false for NaN, which therefore ends as 0.
void Collider::setFriction(float f) { friction_ = f > 0.f ? f : 0.f; }
void Collider::setBounciness(float b) { bounciness_ = std::clamp(b, 0.f, 1.f); }

Collider::Collider() = default;

Collider::~Collider() {
    // The engine disables a component before destroying it, so this only guards against misuse.
    if (system_) system_->removeCollider(*this);
}

void Collider::onEnable() {
    // Without a physics service the collider stays unregistered: system_ remains null and
    // onDisable() has nothing to undo.
    if (Physics* p = gameObject().engine().services().physics) p->addCollider(*this);
}

void Collider::onDisable() {
    if (system_) system_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) { isTrigger_ = trigger; }  // the next sync moves it across

void Collider::setCenter(Vec3 c) {
    center_ = c;
    shapeChanged();
}

void Collider::shapeChanged() { shapeDirty_ = true; }

// While registered this returns the layer from the last sync, so a change on the object shows up
// after the next one. Otherwise the object's own layer is read and limited to 0..31.
int Collider::layer() const {
    if (system_) return layer_;
    return std::clamp(gameObject().layer, 0, 31);
}

Vec3 Collider::worldCenter() const { return transform().transformPoint(center_); }
Vec3 Collider::absScale() const { return glm::abs(transform().lossyScale()); }

// ---- BoxCollider ----------------------------------------------------------------------------------------

NB_DEFINE_COMPONENT(BoxCollider)
void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) { t.base<Collider>().field("size", &BoxCollider::size_); }

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}

// Bullet takes half extents. Size (2, 1, 0) at scale 1 gives (1, 0.5, 0.001), and a negative size
// counts as its absolute value. A smallest half extent of 0.1 gets a margin of 0.025; from 0.16 up
// the margin stays 0.04.
Owned<btCollisionShape> BoxCollider::makeShape(Vec3 s) const {
    Vec3 half = glm::max(glm::abs(size_ * s) * 0.5f, Vec3(kMinDimension));
    auto box = makeOwned<btBoxShape>(bt::vec(half));
    // Bullet's margin sits inside the box; keep it from swallowing small boxes.
    box->setMargin(std::min(0.04f, 0.25f * std::min(half.x, std::min(half.y, half.z))));
    return box;
}

float BoxCollider::volume(Vec3 s) const {
    Vec3 d = glm::abs(size_ * s);
    return d.x * d.y * d.z;
}

Aabb BoxCollider::bounds() const {
    const Vec3 c = worldCenter();
    const Vec3 half = glm::abs(size_ * absScale()) * 0.5f;
    const glm::mat3 r = glm::mat3_cast(transform().rotation());
    Vec3 e{0.f};
    // Each world axis sums what the three rotated half extents reach along it; GLM indexes the
    // column first. Half extents (2, 1, 1) turned 45 degrees about Z give about (2.12, 2.12, 1).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) e[row] += std::abs(r[col][row]) * half[col];
    return {c - e, c + e};
}

// ---- SphereCollider -------------------------------------------------------------------------------------

NB_DEFINE_COMPONENT(SphereCollider)
void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>().field("radius", &SphereCollider::radius_);
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

// Expects s to be non-negative, as absScale() gives it. Radius 0.5 at scale (1, 3, 2) becomes 1.5.
float SphereCollider::radiusFor(Vec3 s) const { return std::max(std::abs(radius_) * maxOf(s), kMinDimension); }

Owned<btCollisionShape> SphereCollider::makeShape(Vec3 s) const { return makeOwned<btSphereShape>(radiusFor(s)); }

float SphereCollider::volume(Vec3 s) const {
    float r = radiusFor(s);
    return 4.f / 3.f * kPi * r * r * r;
}

Aabb SphereCollider::bounds() const {
    const Vec3 c = worldCenter();
    const float r = radiusFor(absScale());
    return {c - Vec3(r), c + Vec3(r)};
}

// ---- CapsuleCollider ------------------------------------------------------------------------------------

NB_DEFINE_COMPONENT(CapsuleCollider)
void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>()
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}
void CapsuleCollider::setDirection(int a) {
    if (a < 0 || a > 2) {
        gameObject().engine().log().warn("CapsuleCollider on \"" + gameObject().name + "\": direction " +
                                         std::to_string(a) + " is not 0 (X), 1 (Y) or 2 (Z); kept " +
                                         std::to_string(direction_));
        // Leaves before shapeChanged(), so a refused value causes no rebuild.
        return;
    }
    direction_ = a;
    shapeChanged();
}

// direction_ is also bound as a reflected field, which bypasses the check in setDirection(), so a
// bad value is read as Y here.
int CapsuleCollider::axis() const { return direction_ >= 0 && direction_ <= 2 ? direction_ : 1; }

// Splits the capsule into a cap radius and half the distance between cap centres. Radius 0.5 and
// height 2 along Y at scale 1 give 0.5 and 0.5. At scale (3, 1, 1) the radius grows to 1.5, the
// segment would be negative and is held at 0, leaving a sphere.
void CapsuleCollider::scaled(Vec3 s, float& radius, float& halfSegment) const {
    const int a = axis();
    const float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    radius = std::max(std::abs(radius_) * across, kMinDimension);
    halfSegment = std::max(0.5f * std::abs(height_) * s[a] - radius, 0.f);
}

Owned<btCollisionShape> CapsuleCollider::makeShape(Vec3 s) const {
    if (axis() != direction_)
        gameObject().engine().log().warn("CapsuleCollider on \"" + gameObject().name + "\": direction " +
                                         std::to_string(direction_) + " is not 0 (X), 1 (Y) or 2 (Z); using 1");
    float r, hs;
    scaled(s, r, hs);
    // Bullet's capsule height runs between the cap centres, without the caps, hence twice the half
    // segment.
    switch (axis()) {
        case 0:
            return makeOwned<btCapsuleShapeX>(r, 2.f * hs);
        case 2:
            return makeOwned<btCapsuleShapeZ>(r, 2.f * hs);
        default:
            return makeOwned<btCapsuleShape>(r, 2.f * hs);
    }
}

float CapsuleCollider::volume(Vec3 s) const {
    float r, hs;
    scaled(s, r, hs);
    // A cylinder plus two half-sphere caps, which together make one sphere.
    return kPi * r * r * (2.f * hs) + 4.f / 3.f * kPi * r * r * r;
}

Aabb CapsuleCollider::bounds() const {
    float r, hs;
    scaled(absScale(), r, hs);
    Vec3 dir{0.f};
    dir[axis()] = 1.f;
    // The box around the rotated segment, grown by the radius on every axis. A half segment of 1
    // with radius 0.5, tilted 45 degrees from Y towards X, gives about (1.21, 1.21, 0.5).
    const Vec3 e = glm::abs(transform().rotation() * dir) * hs + Vec3(r);
    const Vec3 c = worldCenter();
    return {c - e, c + e};
}

}  // namespace nb
