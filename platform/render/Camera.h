#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"
#include "platform/math/Ray.h"

namespace nb {

// A perspective camera looking along its transform's +Z, over the whole screen (aspect from Screen).
// Screen points are in drawable pixels with the origin at the BOTTOM-LEFT and y up; their z is the
// depth along the camera's view direction, in world units.
class Camera : public Component {
    NB_COMPONENT(Camera)
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;

    // The first live camera tagged "MainCamera", else the first live camera, else null.
    static Camera* main();
    static const std::vector<Camera*>& allCameras() { return live_; }

    float aspect() const;
    Mat4 viewMatrix() const;        // world -> view (left-handed, +Z into the screen)
    Mat4 projectionMatrix() const;  // view -> clip (OpenGL depth range)
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screenPxAndDepth) const;
    // From the near plane through the pixel; direction of unit length.
    Ray screenPointToRay(Vec2 screenPx) const;
    // Viewport points: (0,0) bottom-left to (1,1) top-right, z = depth.
    Vec3 worldToViewportPoint(Vec3 world) const;

    void onEnable() override;
    void onDisable() override;

private:
    static inline std::vector<Camera*> live_;
};

}  // namespace nb
