/*
 * Keeps a tree of poses in which the local pose is the stored truth and the world pose is a cache
 * derived from it. Local setters write their value and call touch(), which marks the subtree
 * dirty; world setters first convert into the parent's space and then go through the local ones.
 * World getters call clean(), which rebuilds the cache from the topmost dirty ancestor down.
 * Because a parent is cleaned before its child, a clean transform never has a dirty ancestor, and
 * markDirty() relies on this. Roots have no parent and are listed by the engine instead.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"

namespace nb {

const TypeInfo& Transform::typeInfo() const {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Transform";
        return i;
    }();
    return info;
}

void Transform::markDirty() {
    if (dirty_) return;  // an already dirty subtree was marked (and stamped) when it became dirty
    dirty_ = true;
    ++stamp_;
    for (Transform* c : children_) c->markDirty();
}

namespace {
// T * R * S without three full matrix products.
Mat4 trs(Vec3 p, Quat q, Vec3 s) {
    // Scaling the rotation's columns gives R * S, and the translation then fills the fourth
    // column. Without rotation, p = (5,0,0) and s = (2,2,2) take the point (1,0,0) to (7,0,0).
    Mat4 m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(p, 1.f);
    return m;
}
}  // namespace

void Transform::clean() const {
    if (!dirty_) return;
    if (parent_) {
        // The parent must be current first, since the lines below read its cached fields directly.
        parent_->clean();
        world_ = parent_->world_ * trs(localPos_, localRot_, localScale_);
        worldPos_ = Vec3(world_[3]);
        worldRot_ = parent_->worldRot_ * localRot_;
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = trs(localPos_, localRot_, localScale_);
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

// The inverse is not cached: every call inverts the matrix again.
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

void Transform::setLocalPosition(Vec3 p) {
    localPos_ = p;
    touch();
}
void Transform::setLocalRotation(Quat q) {
    // turnLocal() multiplies onto this value assuming it is unit length, so it is normalised on
    // the way in.
    localRot_ = glm::normalize(q);
    touch();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
}
// Writes both parts before a single touch(), so the subtree is walked once rather than twice.
void Transform::setLocalPose(Vec3 p, Quat q) {
    localPos_ = p;
    localRot_ = glm::normalize(q);
    touch();
}

void Transform::setPosition(Vec3 p) {
    if (parent_) setLocalPosition(Vec3(parent_->worldToLocal() * Vec4(p, 1.f)));
    else setLocalPosition(p);
}

void Transform::setRotation(Quat q) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    if (parent_) setLocalRotation(glm::inverse(parent_->rotation()) * q);
    else setLocalRotation(q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    if (parent_) setLocalPose(Vec3(parent_->worldToLocal() * Vec4(p, 1.f)), glm::inverse(parent_->rotation()) * q);
    else setLocalPose(p, q);
}

void Transform::translate(Vec3 d, Space space) {
    // Only the rotation is applied, so a step keeps its length in world units whatever the scale.
    if (space == Space::Self) d = rotation() * d;
    setPosition(position() + d);
}

void Transform::rotate(Vec3 euler, Space space) {
    Quat r = math::fromEuler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) turnLocal(r);
    else setRotation(r * rotation());
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Vec3 p = position();
    Quat q = rotation();
    math::rotateAround(p, q, point, axis, degrees);
    setPositionAndRotation(p, q);
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 f = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (glm::dot(f, f) < 1e-12f) return;
    setRotation(math::lookRotation(f, worldUp));
}

Vec3 Transform::transformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1.f)); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1.f)); }
// With w = 0 the translation drops out, while rotation and scale still apply.
Vec3 Transform::transformVector(Vec3 v) const { return Vec3(localToWorld() * Vec4(v, 0.f)); }

void Transform::detachFromParent() {
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
        parent_ = nullptr;
    } else {
        gameObject().engine().detachRoot(gameObject());
    }
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Runs before anything changes, so a rejected parent leaves the hierarchy intact.
    for (Transform* t = newParent; t; t = t->parent_)
        if (t == this) throw ContentError("cannot parent a transform under itself");
    // Read while the old parent is still linked; after detaching, the old world pose could no
    // longer be derived.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    GameObject& go = gameObject();
    ++go.engine().reparents_;
    bool wasRoot = parent_ == nullptr;
    if (wasRoot) go.engine().detachRoot(go);
    else detachFromParent();
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    else go.engine().attachRoot(go);
    if (worldPositionStays) {
        if (newParent) {
            localPos_ = Vec3(newParent->worldToLocal() * Vec4(wp, 1.f));
            localRot_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vec3 ps = newParent->lossyScale();
            // A world scale of 2 under a parent scale of 4 becomes 0.5 locally; a zero parent axis
            // gives 0 instead of dividing by zero.
            localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPos_ = wp;
            localRot_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local pose was kept, because the new parent changes the world pose.
    touch();
    go.refreshActiveInHierarchy(newParent ? newParent->gameObject().activeInHierarchy() : true);
}

// An empty path returns this transform, and a trailing slash is ignored. Among children of the
// same name the first wins, without trying the others if the rest of the path fails.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return gameObject().engine().rootIndex(gameObject());
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) {
        gameObject().engine().setRootIndex(gameObject(), index);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so the index counts the remaining siblings: of three children,
    // index 2 or more means last.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, this);
}

}  // namespace nb
