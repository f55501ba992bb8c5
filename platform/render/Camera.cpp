/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * World points go through the view and projection matrices; the way back rebuilds the view-space
 * point from field of view, aspect and depth, without inverting a matrix. Both directions must use
 * the same field-of-view clamp and ignore the object's scale, or they stop matching.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"

namespace nb {

NB_DEFINE_COMPONENT(Camera)

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane);
}

void Camera::onEnable() {
    // The search keeps a camera from being listed twice. List order is enable order, which decides
    // the fallback in main().
    if (std::find(live_.begin(), live_.end(), this) == live_.end()) live_.push_back(this);
}

void Camera::onDisable() { live_.erase(std::remove(live_.begin(), live_.end(), this), live_.end()); }

Camera* Camera::main() {
    for (Camera* c : live_)
        if (c->gameObject().compareTag("MainCamera")) return c;
    return live_.empty() ? nullptr : live_.front();
}

float Camera::aspect() const { return float(Screen::width()) / float(Screen::height()); }

Mat4 Camera::viewMatrix() const {
    // The inverse of the camera's pose without its scale: a scaled camera object must not skew the view.
    const Transform& t = transform();
    // For a unit quaternion the conjugate is the inverse rotation.
    const Mat4 rot = glm::mat4_cast(glm::conjugate(t.rotation()));
    // Multiplies the translation in on the right, so a point is first moved relative to the camera
    // and then rotated.
    return glm::translate(rot, -t.position());
}

Mat4 Camera::projectionMatrix() const {
    // Keeps near above zero and far beyond near, since the projection divides by their difference.
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.1f, 179.f)), aspect(), n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Vec4 view = viewMatrix() * Vec4(world, 1.f);
    const Vec4 clip = projectionMatrix() * view;
    // Avoids dividing by zero for points in the camera's own plane. Points behind the camera keep
    // a negative w and come out mirrored; their negative z tells them apart.
    const float w = std::abs(clip.w) > 1e-20f ? clip.w : 1e-20f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Vec3 v = worldToViewportPoint(world);
    return {v.x * float(Screen::width()), v.y * float(Screen::height()), v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    // Undo the projection at the given depth: view-space x and y grow linearly with depth.
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.1f, 179.f)) * 0.5f);
    const float ndcX = s.x / float(Screen::width()) * 2.f - 1.f;
    const float ndcY = s.y / float(Screen::height()) * 2.f - 1.f;
    // On an 800 by 600 screen with a 90 degree field of view, pixel x 600 gives ndcX 0.5, and at
    // depth 10 a view x of about 6.67.
    const Vec3 view{ndcX * s.z * tanHalf * aspect(), ndcY * s.z * tanHalf, s.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Ray Camera::screenPointToRay(Vec2 px) const {
    // The two points differ by one unit of depth, so their difference is never zero and can be
    // normalised.
    const Vec3 nearPoint = screenToWorldPoint({px.x, px.y, nearClipPlane});
    const Vec3 farPoint = screenToWorldPoint({px.x, px.y, nearClipPlane + 1.f});
    return Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace nb
