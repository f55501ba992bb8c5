#pragma once
// The engine's vector, quaternion and angle helpers, on GLM.
//
// Conventions: +X right, +Y up, +Z forward (left-handed). A positive turn about +Y moves +Z towards +X.
// Angles in this API are degrees. Euler angles (x, y, z) are applied Z first, then X, then Y
// (q = qY * qX * qZ) and are read back each in [0, 360).

#include <cmath>
// GLM's types and the functions on them that most code uses, not the whole library: a unit that needs
// more (matrix_transform, type_ptr, exponential ...) includes that part.
#include <glm/common.hpp>
#include <glm/ext/matrix_float4x4.hpp>
#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/ext/vector_float2.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace nb {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA, each channel nominally in [0, 1]. White and opaque by default.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    friend constexpr bool operator==(const Color&, const Color&) = default;
    constexpr Vec4 toVec4() const { return {r, g, b, a}; }
    static constexpr Color fromVec4(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
    // Channel-wise blend with t clamped to [0, 1].
    static Color lerp(Color from, Color to, float t);
};

namespace math {

constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kRight{1, 0, 0};
// Lengths below this count as zero (a zero axis, a zero forward).
constexpr float kEpsilon = 1e-6f;

// Euler angles in degrees, applied Z, then X, then Y.
Quat fromEuler(Vec3 degrees);
// Each angle in [0, 360). At gimbal lock (x = ±90) the whole turn about the vertical goes into y and z is 0.
Vec3 toEuler(Quat q);
// Identity for a zero axis; the axis need not be normalised. Inline: most turns are about a fixed unit
// axis (kUp, a stored direction), once per object and frame, and a known axis folds the unit test away.
inline Quat angleAxis(float degrees, Vec3 axis) {
    // For a unit axis the square root and the division by 1 would change no bit: skip them.
    const float lengthSquared = glm::dot(axis, axis);
    if (lengthSquared != 1.f) {
        const float len = std::sqrt(lengthSquared);
        if (len < kEpsilon) return Quat(1, 0, 0, 0);
        axis /= len;
    }
    return glm::angleAxis(glm::radians(degrees), axis);
}
// Rotation whose +Z is `forward` and whose +Y is as near `up` as possible; identity for a zero forward.
// When forward is parallel to up, the shortest turn from +Z to forward.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// Turns a pose (world position and rotation) by `degrees` about the world-space `axis` through `point`.
void rotateAround(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees);

float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to [0, 1]
Vec3 lerp(Vec3 a, Vec3 b, float t);
Color lerp(Color a, Color b, float t);
float lerpUnclamped(float a, float b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float v);

// Shortest signed difference from a to b in degrees, in (-180, 180].
float deltaAngle(float a, float b);
// Interpolates along the shorter arc; t clamped. The result is not wrapped.
float lerpAngle(float a, float b, float t);

// Steps at most maxDelta towards target, never past it. A negative maxDelta moves away.
float moveTowards(float cur, float target, float maxDelta);
Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDelta);
// As moveTowards, along the shorter arc.
float moveTowardsAngle(float cur, float target, float maxDelta);

// 0 .. length .. 0 as t grows; t may be negative. 0 for length <= 0.
float pingPong(float t, float length);
// t - floor(t / length) * length, in [0, length). 0 for length <= 0.
float repeat(float t, float length);
// Interpolates from `from` to `to` with an ease-in/ease-out curve on t (clamped).
float smoothStep(float from, float to, float t);

// Critically damped spring towards target, reaching it in about smoothTime seconds. `velocity` is the
// caller's state between calls. Never overshoots the target; returns cur unchanged for deltaTime <= 0.
float smoothDamp(float cur, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
Vec3 smoothDamp(Vec3 cur, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed = INFINITY);

// Shortest-path spherical interpolation; t clamped.
Quat slerp(Quat a, Quat b, float t);
// Turns from `from` towards `to` by at most maxDegrees, never past it.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
// Angle between two rotations, in degrees [0, 180].
float angle(Quat a, Quat b);
// Angle between two vectors, in degrees [0, 180]; 0 when either is zero.
float angle(Vec3 a, Vec3 b);
// v without its component along normal; v itself for a zero normal.
Vec3 projectOnPlane(Vec3 v, Vec3 normal);

}  // namespace math
}  // namespace nb
