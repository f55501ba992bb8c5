#pragma once
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace nb {

enum class Space { World, Self };

// Local pose plus a lazily rebuilt world pose. Changing a pose marks the subtree dirty and bumps each
// dirty transform's change stamp, which lets systems (physics) sync only what moved.
class Transform final : public Component {
public:
    static constexpr std::string_view kTypeName = "Transform";
    const TypeInfo& typeInfo() const override;

    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return math::toEuler(localRot_); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(math::fromEuler(e)); }
    void setLocalPose(Vec3 p, Quat q);

    Vec3 position() const {
        clean();
        return worldPos_;
    }
    Quat rotation() const {
        clean();
        return worldRot_;
    }
    Vec3 eulerAngles() const { return math::toEuler(rotation()); }
    Vec3 lossyScale() const {
        clean();
        return worldScale_;
    }
    const Mat4& localToWorld() const {
        clean();
        return world_;
    }
    Mat4 worldToLocal() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 e) { setRotation(math::fromEuler(e)); }
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 right() const { return rotation() * math::kRight; }
    Vec3 up() const { return rotation() * math::kUp; }
    void setForward(Vec3 f) { setRotation(math::lookRotation(f)); }

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    // Inline: a turn about a fixed axis every frame is the commonest per-object step of the game's logic.
    void rotate(Vec3 axis, float degrees, Space space = Space::Self) {
        const Quat r = math::angleAxis(degrees, axis);
        if (space == Space::Self) turnLocal(r);
        else turnWorld(r);
    }
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 target, Vec3 worldUp = math::kUp);
    void lookAt(const Transform& target, Vec3 worldUp = math::kUp) { lookAt(target.position(), worldUp); }

    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
    Vec3 transformVector(Vec3 v) const;

    // Hierarchy. Reparenting keeps the world pose unless told otherwise.
    Transform* parent() const { return parent_; }
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const { return *children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    Transform* find(std::string_view path) const;  // "a/b/c" through direct children by exact name
    Transform& root();
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(int(1u << 30)); }

    uint32_t changeStamp() const { return stamp_; }

private:
    friend class GameObject;
    friend class Engine;
    void markDirty();
    void touch();  // the local pose changed: stamp it and mark the subtree dirty
    void clean() const;
    void turnLocal(Quat turn);  // localRot_ = localRot_ * turn, kept unit
    void turnWorld(Quat turn) { setRotation(turn * rotation()); }
    // How far |q|^2 of a turned rotation may drift from 1 before it is renormalised (a few products'
    // rounding; the rotation's scale error stays below a millionth).
    static constexpr float kUnitDrift = 2e-6f;
    void detachFromParent();

    // What a turn or a move touches comes first, close together: a spinning object's frame step then
    // reads and writes one or two cache lines of its transform, not three.
    Quat localRot_{1.f, 0.f, 0.f, 0.f};
    uint32_t stamp_ = 1;
    mutable bool dirty_ = true;
    std::vector<Transform*> children_;
    Vec3 localPos_{0.f};
    Vec3 localScale_{1.f};
    Transform* parent_ = nullptr;

    mutable Vec3 worldPos_{0.f};
    mutable Quat worldRot_{1.f, 0.f, 0.f, 0.f};
    mutable Vec3 worldScale_{1.f};
    mutable Mat4 world_{1.f};
};

inline void Transform::touch() {
    // Stamped even if already dirty: someone may have read the old pose.
    dirty_ = true;
    ++stamp_;
    for (Transform* c : children_) c->markDirty();
}

inline void Transform::turnLocal(Quat turn) {
    // Both factors are unit, so the product is unit to within rounding: renormalise only once rounding
    // has built up. A square root and a division on every turn were half the cost of a spinning object.
    const Quat q = localRot_ * turn;
    const float lengthSquared = glm::dot(q, q);
    localRot_ = std::abs(lengthSquared - 1.f) > kUnitDrift ? glm::normalize(q) : q;
    touch();
}

}  // namespace nb
