#pragma once
#include <vector>

#include "platform/core/ReflectFwd.h"

namespace nb {

// One key of a curve. Tangents are slopes (value per second); an infinite tangent holds the value
// until the next key (a step).
struct Keyframe {
    NB_STRUCT(Keyframe)
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;
    float outTangent = 0.f;
};

// A curve of Hermite segments between keys sorted by time; before the first key and after the last it
// holds their values. Content writes {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}.
struct AnimationCurve {
    NB_STRUCT(AnimationCurve)
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k);

    // 0 for a curve without keys. No allocation; a binary search over the keys.
    float evaluate(float t) const;
    bool empty() const { return keys.empty(); }
    float startTime() const { return keys.empty() ? 0.f : keys.front().time; }
    float endTime() const { return keys.empty() ? 0.f : keys.back().time; }

    // Inserts a key in time order (replacing one at the same time); returns its index.
    size_t addKey(Keyframe k);
    size_t addKey(float time, float value) { return addKey(Keyframe{time, value, 0.f, 0.f}); }
    // Sorts the keys by time (content may list them in any order).
    void sortKeys();

    static AnimationCurve constant(float t0, float t1, float value);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: slow start, slow finish.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
};

}  // namespace nb
