/*
 * Supplies the engine's colour, interpolation, angle, rotation and smoothing helpers on top of
 * glm. Public angles are in degrees and are converted to radians around the trigonometry. Most
 * scalar helpers build on a few others: clamp01 limits the blend factors, and repeat underlies
 * pingPong and deltaAngle, which in turn serves the angle versions of lerp and moveTowards. The
 * functions hold no state; smoothDamp keeps its velocity in a variable the caller must pass back
 * each step.
 */
#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace nb {

Color Color::lerp(Color from, Color to, float t) {
    return fromVec4(glm::mix(from.toVec4(), to.toVec4(), math::clamp01(t)));
}

namespace math {
namespace {

// Folds any angle into [0, 360); -0 and rounding up to 360 both become 0.
float wrap360(double degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line.
    double w = std::fmod(degrees, 360.0);
    if (w < 0) w += 360.0;
    float f = static_cast<float>(w) + 0.0f;
    return f >= 360.0f ? 0.0f : f;
}

}  // namespace

// The rightmost factor acts first: the turn is about z, then x, then y. toEuler takes the matrix
// apart on this same order, so the two must change together.
Quat fromEuler(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

Vec3 toEuler(Quat q) {
    // Work in double: near x = ±90 the y/z split is ill-conditioned and float noise would show.
    glm::dquat d(q.w, q.x, q.y, q.z);
    const double len = glm::length(d);
    // A zero quaternion has no direction and cannot be normalised.
    if (len < 1e-12) return Vec3(0);
    d /= len;
    const glm::dmat3 m = glm::mat3_cast(d);  // m[col][row]
    // R = Ry * Rx * Rz gives: row1 = (cx*sz, cx*cz, -sx), col2 = (sy*cx, -sx, cy*cx).
    const double m10 = m[0][1], m11 = m[1][1], m12 = m[2][1];
    const double m02 = m[2][0], m22 = m[2][2];
    const double m00 = m[0][0], m20 = m[0][2];
    const double cx = std::sqrt(m10 * m10 + m11 * m11);
    // cx is not negative, so x comes out between -90 and 90 before wrapping. Other pitches return
    // as an equal rotation with different numbers: (100, 0, 0) gives (80, 180, 180).
    const double x = std::atan2(-m12, cx);
    double y, z;
    if (cx > 1e-6) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Gimbal lock: only y ± z is defined; put it all into y.
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    const float flen = glm::length(forward);
    if (flen < kEpsilon) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / flen;
    Vec3 right = glm::cross(up, f);
    const float rlen = glm::length(right);
    // An up that is zero or parallel to forward gives no sideways direction, so the shortest turn
    // from kForward is used and roll is left to it.
    if (rlen < kEpsilon) return glm::normalize(glm::rotation(kForward, f));
    // up need not be unit length or square to f, so right has to be normalised. trueUp then has
    // unit length by itself.
    right /= rlen;
    const Vec3 trueUp = glm::cross(f, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

void rotateAround(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees) {
    const Quat turn = angleAxis(degrees, axis);
    position = point + turn * (position - point);
    // Multiplying on the left turns the object about the world axis, not its own. Normalising
    // stops rounding from building up over repeated calls.
    rotation = glm::normalize(turn * rotation);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(Color a, Color b, float t) { return Color::lerp(a, b, t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

float inverseLerp(float a, float b, float v) {
    // Avoids dividing by zero. A falling range works too: inverseLerp(10, 0, 7.5) is 0.25.
    if (a == b) return 0;
    return clamp01((v - a) / (b - a));
}

float repeat(float t, float length) {
    // Written as a negation so that a NaN length is caught as well.
    if (!(length > 0)) return 0;
    // floor makes negative t wrap upwards: repeat(-1, 5) is -1 + 5 = 4.
    const float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length for tiny negative t.
    return r >= length ? 0.0f : std::max(r, 0.0f);
}

float pingPong(float t, float length) {
    if (!(length > 0)) return 0;
    // For length 3 and t = 4, repeat over 6 gives 4, and 3 - |4 - 3| is 2, on the way back down.
    return length - std::fabs(repeat(t, length * 2) - length);
}

// The shortest signed turn, above -180 and up to 180: from 350 to 10 it is 20, from 10 to 350 it
// is -20.
float deltaAngle(float a, float b) {
    float d = repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float cur, float target, float maxDelta) {
    const float diff = target - cur;
    if (std::fabs(diff) <= maxDelta) return target;
    return cur + std::copysign(maxDelta, diff);
}

Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDelta) {
    const Vec3 diff = target - cur;
    const float dist = glm::length(diff);
    // The zero test matters when maxDelta is negative: the first test then fails and the division
    // would be 0 / 0.
    if (dist <= maxDelta || dist == 0) return target;
    return cur + diff / dist * maxDelta;
}

float moveTowardsAngle(float cur, float target, float maxDelta) {
    const float d = deltaAngle(cur, target);
    // Returns target as given once it is within reach. Before that the result is not wrapped: from
    // 350 towards 10 by 15 gives 365.
    if (-maxDelta < d && d < maxDelta) return target;
    return moveTowards(cur, cur + d, maxDelta);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // The curve is flat at both ends: t = 0.25 becomes 0.15625, while 0.5 stays 0.5.
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}

namespace {
// exp(-x) of the critically damped spring, approximated as in Game Programming Gems 4, 1.10.
float springDecay(float x) { return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x); }
}  // namespace

// The critically damped spring, clamped to a maximum speed; it never overshoots its goal.
float smoothDamp(float cur, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    if (!(deltaTime > 0)) return cur;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = springDecay(omega * deltaTime);
    // target is moved below when the distance is clamped, so the real goal is kept for the
    // overshoot test.
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by pretending the goal is nearer: with maxSpeed 10 and smoothTime 0.5, a goal
    // 100 away is treated as 5 away.
    const float change = std::clamp(cur - target, -maxChange, maxChange);
    target = cur - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((goal - cur) * (out - goal) > 0) {  // stepped past the goal
        out = goal;
        velocity = 0;
    }
    return out;
}

Vec3 smoothDamp(Vec3 cur, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    if (!(deltaTime > 0)) return cur;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = springDecay(omega * deltaTime);
    const Vec3 goal = target;
    const float maxChange = maxSpeed * smoothTime;
    Vec3 change = cur - target;
    const float len = glm::length(change);
    // Scales the whole vector instead of clamping each component, so the direction of travel is
    // kept.
    if (len > maxChange) change *= maxChange / len;
    target = cur - change;
    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vec3 out = target + (change + temp) * decay;
    // A positive dot product means the step went on beyond the goal.
    if (glm::dot(goal - cur, out - goal) > 0) {
        out = goal;
        velocity = Vec3(0);
    }
    return out;
}

Quat slerp(Quat a, Quat b, float t) { return glm::slerp(a, b, clamp01(t)); }

float angle(Quat a, Quat b) {
    // atan2 of the relative turn stays accurate for tiny angles, where acos(dot) does not.
    const Quat d = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
    const float s = glm::length(Vec3(d.x, d.y, d.z));
    // q and -q are the same rotation; fabs picks the shorter turn, so the result is 0 to 180.
    return glm::degrees(2.0f * std::atan2(s, std::fabs(d.w)));
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    const float total = angle(from, to);
    // Guards the division below. With 90 degrees to go and maxDegrees 30, the slerp factor is 1/3.
    if (total == 0) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / total));
}

// Needs no unit vectors, as both lengths scale the two arguments alike.
float angle(Vec3 a, Vec3 b) { return glm::degrees(std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b))); }

Vec3 projectOnPlane(Vec3 v, Vec3 normal) {
    const float sq = glm::dot(normal, normal);
    if (sq < kEpsilon * kEpsilon) return v;
    // Dividing by the squared length allows a normal of other than unit length: (1, 2, 0) with
    // normal (0, 2, 0) gives (1, 0, 0).
    return v - normal * (glm::dot(v, normal) / sq);
}

}  // namespace math
}  // namespace nb
