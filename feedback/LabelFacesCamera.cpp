/*
 * Places the label anew each late update from the ball's and camera's current positions, then
 * sizes it by their distance.
 */
#include "feedback/LabelFacesCamera.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"

namespace nb {

NB_DEFINE_COMPONENT(LabelFacesCamera)

void LabelFacesCamera::reflect(TypeBuilder<LabelFacesCamera>& t) {
    t.field("radius", &LabelFacesCamera::radius)
        .field("lift", &LabelFacesCamera::lift)
        .field("nearDistance", &LabelFacesCamera::nearDistance)
        .field("farDistance", &LabelFacesCamera::farDistance)
        .field("maxScale", &LabelFacesCamera::maxScale);
}

void LabelFacesCamera::start() {
    camera_ = Camera::main();  // once: the frame step looks nothing up
    authoredScale_ = transform().localScale();
}

void LabelFacesCamera::lateUpdate() {
    Camera* cam = camera_.get();
    Transform* ball = transform().parent();
    if (!cam || !ball) return;
    const Vec3 centre = ball->position();
    const Vec3 eye = cam->transform().position();
    Vec3 toEye = eye - centre;
    const float distance = glm::length(toEye);
    // With the eye at the centre there is no direction to normalise, so the label keeps its last
    // pose.
    if (distance < 1e-4f) return;
    toEye /= distance;
    const float ballScale = ball->lossyScale().x;
    Transform& self = transform();
    self.setPositionAndRotation(centre + (toEye * radius + math::kUp * lift) * ballScale, math::lookRotation(toEye));
    // Runs from 0 to 1 between the two distances: with the defaults, 26 gives 0.5 and a scale of
    // 1.125. The lower bound keeps the divisor positive when farDistance does not exceed
    // nearDistance.
    const float far = std::clamp((distance - nearDistance) / std::max(farDistance - nearDistance, 1e-3f), 0.f, 1.f);
    self.setLocalScale(authoredScale_ * (1.f + (maxScale - 1.f) * far));
}

}  // namespace nb
