/*
 * Turns a position into a colour from two separate key lists, one for rgb and one for alpha.
 * evaluate runs the same scan over each list and joins the results. The scan expects keys in time
 * order and evaluate does not sort, so code that fills the lists directly must call sortKeys
 * first; the two-list constructor does so itself.
 */
#include "platform/anim/Gradient.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflect.h"
#include "platform/core/StableSort.h"

namespace nb {

void GradientColorKey::reflect(TypeBuilder<GradientColorKey>& t) {
    t.field("color", &GradientColorKey::color).field("time", &GradientColorKey::time);
}
void GradientAlphaKey::reflect(TypeBuilder<GradientAlphaKey>& t) {
    t.field("alpha", &GradientAlphaKey::alpha).field("time", &GradientAlphaKey::time);
}
void Gradient::reflect(TypeBuilder<Gradient>& t) {
    t.field("colorKeys", &Gradient::colorKeys).field("alphaKeys", &Gradient::alphaKeys).field("mode", &Gradient::mode);
}

Gradient::Gradient(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a)
    : colorKeys(std::move(c)), alphaKeys(std::move(a)) {
    sortKeys();
}

Gradient Gradient::between(Color from, Color to) {
    // evaluate ignores the alpha inside a colour key, so each colour's alpha gets a key of its
    // own.
    return Gradient({{from, 0.f}, {to, 1.f}}, {{from.a, 0.f}, {to.a, 1.f}});
}

void Gradient::sortKeys() {
    // A particle system sorts its gradients each time it plays: in place, without the heap.
    stableSortSmall(colorKeys.begin(), colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    stableSortSmall(alphaKeys.begin(), alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {

// Index of the first key with time > t, in [1, n-1] when t lies strictly inside; keys are few, a
// linear scan beats a search.
template <class K, class V, class Get, class Mix>
V sample(const std::vector<K>& keys, float t, GradientMode mode, V none, Get get, Mix mix) {
    if (keys.empty()) return none;
    // NaN fails every comparison and would end up as the blend factor, so it takes the first key.
    if (std::isnan(t) || t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    // The last key is later than t here, which stops the scan inside the list. It passes both of
    // two keys that share a time, giving a hard step.
    size_t i = 1;
    while (keys[i].time <= t) ++i;
    const K& a = keys[i - 1];
    const K& b = keys[i];
    // With keys at 0, 0.5 and 1, t = 0.25 takes the key at 0.5, while t = 0.5 already takes the
    // one at 1.
    if (mode == GradientMode::Fixed) return get(b);
    const float span = b.time - a.time;
    // Keys at 0.2 and 0.6 with t = 0.3 give s = 0.25.
    const float s = span > 0.f ? (t - a.time) / span : 1.f;
    return mix(get(a), get(b), s);
}

}  // namespace

Color Gradient::evaluate(float t) const {
    const Vec3 rgb = sample(
        colorKeys, t, mode, Vec3(1.f), [](const GradientColorKey& k) { return Vec3(k.color.r, k.color.g, k.color.b); },
        [](Vec3 a, Vec3 b, float s) { return a + (b - a) * s; });
    const float a = sample(
        alphaKeys, t, mode, 1.f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float x, float y, float s) { return x + (y - x) * s; });
    return Color{rgb.x, rgb.y, rgb.z, a};
}

}  // namespace nb
