/*
 * Evaluates keyed curves as cubic Hermite segments and builds the common shapes. Lookups are
 * binary searches, so keys must be in time order: the constructor sorts them and addKey() keeps
 * the order, while code that fills keys directly has to call sortKeys() first.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflect.h"
#include "platform/core/StableSort.h"

namespace nb {

void Keyframe::reflect(TypeBuilder<Keyframe>& t) {
    t.field("time", &Keyframe::time)
        .field("value", &Keyframe::value)
        .field("inTangent", &Keyframe::inTangent)
        .field("outTangent", &Keyframe::outTangent);
}

void AnimationCurve::reflect(TypeBuilder<AnimationCurve>& t) { t.field("keys", &AnimationCurve::keys); }

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) { sortKeys(); }

void AnimationCurve::sortKeys() {
    // Also sorted when an effect plays: in place, without the heap.
    stableSortSmall(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

size_t AnimationCurve::addKey(Keyframe k) {
    auto it = std::lower_bound(keys.begin(), keys.end(), k.time, [](const Keyframe& a, float t) { return a.time < t; });
    if (it != keys.end() && it->time == k.time) {
        *it = k;
    } else {
        // insert() may move the storage, so the iterator is taken anew before the index is worked
        // out.
        it = keys.insert(it, k);
    }
    return size_t(it - keys.begin());
}

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0.f;
    // This line and the next leave only times strictly between the first and last key, so the
    // search below has a key on both sides.
    if (std::isnan(t) || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key strictly after t; the segment is [it-1, it].
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    const float dt = b.time - a.time;
    if (dt <= 0.f) return b.value;
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    // Tangents are per second but s runs from 0 to 1, hence the factor dt. For linear(0, 0, 2, 4)
    // at t = 1: 0.125*2*2 + 0.5*4 - 0.125*2*2 = 2.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float value) {
    return AnimationCurve({Keyframe{t0, value, 0.f, 0.f}, Keyframe{t1, value, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Two keys at one time would divide by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({Keyframe{t0, v0, 0.f, slope}, Keyframe{t1, v1, slope, 0.f}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({Keyframe{t0, v0, 0.f, 0.f}, Keyframe{t1, v1, 0.f, 0.f}});
}

}  // namespace nb
