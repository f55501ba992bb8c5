/*
 * Moves a list of parts between two stored sets of positions, switching direction on a timer.
 * start records both sets, so update relies on parts keeping its size and order afterwards.
 * secondsCount times the phases, while leftCount and count pace the return.
 */
#include "prototypes/ShufflingParts.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(ShufflingParts)

void ShufflingParts::reflect(TypeBuilder<ShufflingParts>& t) {
    t.field("m_SceneObjectsParts", &ShufflingParts::parts)
        .field("defaultPos", &ShufflingParts::defaultPos)
        .field("newPos", &ShufflingParts::newPos)
        .field("transitionSpeed", &ShufflingParts::transitionSpeed)
        .field("secondsCount", &ShufflingParts::secondsCount)
        .field("leftCount", &ShufflingParts::leftCount)
        .field("left", &ShufflingParts::left)
        .field("count", &ShufflingParts::count);
}

void ShufflingParts::start() {
    defaultPos.assign(parts.size(), Vec3(0.f));
    newPos.assign(parts.size(), Vec3(0.f));
    for (size_t i = 0; i < parts.size(); ++i) defaultPos[i] = parts[i]->transform().position();
    for (size_t i = 0; i < parts.size(); ++i) {
        const Vec3 p = parts[i]->transform().position();
        // A part at x = 2 gets its spread point at x = 1.5.
        newPos[i] = {p.x - kSpread, p.y, p.z};
    }
}

void ShufflingParts::update() {
    const float dt = engine().time().deltaTime();
    secondsCount += dt;
    if (secondsCount >= kPhaseSeconds) {
        secondsCount = 0.f;
        left = !left;
        // Each flip starts the count over, so a return phase begins with the first part.
        count = 0;
    }
    const float t = dt * transitionSpeed;
    if (!left) {
        for (size_t i = 0; i < parts.size(); ++i) {
            Transform& p = parts[i]->transform();
            p.setPosition(math::lerp(p.position(), newPos[i], t));
        }
        return;
    }
    leftCount += dt;
    // The wait is added up over frames: at 0.004 seconds a frame, a part moves on each third
    // frame.
    if (leftCount < kStepSeconds) return;
    leftCount = 0.f;
    // Every part has had its step this phase: nothing more until the phase flips.
    if (size_t(count) >= parts.size()) return;
    Transform& p = parts[size_t(count)]->transform();
    // One partial step by this frame's t, so a part reaches its start position only if t gets to
    // 1.
    p.setPosition(math::lerp(p.position(), defaultPos[size_t(count)], t));
    ++count;
}

}  // namespace nb
