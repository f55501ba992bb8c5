/*
 * Samples animation channels and resolves clip references of the form file#clip. sample() holds
 * the end keys outside the key range, and inside it blends the two surrounding keys by the
 * channel's interpolation into the caller's buffer of `width` floats. loadAsset() obtains the
 * whole model through the context, then picks one clip from it.
 */
#include "platform/model/ModelClip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/model/Model.h"

namespace nb {

namespace {

// The key interval holding t: keys i and i + 1 with times[i] <= t < times[i + 1].
size_t keyBefore(const std::vector<float>& times, float t) {
    // upper_bound finds the first key later than t, so the key before it starts the interval: with
    // times 0, 1, 2 and t = 1 it finds index 2 and the result is 1.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

void normalizeQuat(float* q) {
    const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A length near zero gives no usable direction, so such input stays as it is rather than being
    // divided.
    if (l > 1e-12f)
        for (int i = 0; i < 4; ++i) q[i] /= l;
}

}  // namespace

void ClipChannel::sample(float t, float* out) const {
    const size_t n = times.size();
    const bool cubic = interpolation == ClipInterpolation::CubicSpline;
    // A cubic key holds in-tangent, value and out-tangent: with width 3 it takes 9 floats, and the
    // value of key 2 starts at 2 * 9 + 3 = 21.
    const size_t stride = cubic ? width * 3 : width;
    const size_t valueAt = cubic ? width : 0;  // the value sits between the tangents
    auto key = [&](size_t k) { return values.data() + k * stride + valueAt; };
    // An empty channel leaves `out` untouched.
    if (n == 0) return;
    if (n == 1 || t <= times[0]) {
        std::copy_n(key(0), width, out);
        return;
    }
    if (t >= times[n - 1]) {
        std::copy_n(key(n - 1), width, out);
        return;
    }
    const size_t i = keyBefore(times, t);
    const float t0 = times[i], t1 = times[i + 1];
    const float dt = t1 - t0;
    const float u = dt > 0.f ? (t - t0) / dt : 0.f;
    const float* a = key(i);
    const float* b = key(i + 1);
    switch (interpolation) {
        case ClipInterpolation::Step:
            std::copy_n(a, width, out);
            return;
        case ClipInterpolation::Linear:
            if (target == ClipTarget::Rotation) {
                // Keys store x, y, z, w, but the constructor takes w first.
                const Quat qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
                const Quat q = glm::slerp(qa, qb, u);
                out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
                return;
            }
            for (uint32_t c = 0; c < width; ++c) out[c] = a[c] + (b[c] - a[c]) * u;
            return;
        case ClipInterpolation::CubicSpline: {
            // Hermite with the tangents scaled by the key interval.
            const float* outTangentA = a + width;
            const float* inTangentB = b - width;
            const float u2 = u * u, u3 = u2 * u;
            // At u = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125; h00 and h01 sum to 1 for
            // every u.
            const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
            for (uint32_t c = 0; c < width; ++c)
                out[c] = h00 * a[c] + h10 * dt * outTangentA[c] + h01 * b[c] + h11 * dt * inTangentB[c];
            // Blending each component separately does not keep unit length.
            if (target == ClipTarget::Rotation) normalizeQuat(out);
            return;
        }
    }
}

std::shared_ptr<ModelClip> ModelClip::loadAsset(std::string_view path, LoadContext& ctx) {
    // Splits at the last '#', so "a#b.glb#Run" gives file "a#b.glb" and clip "Run".
    const size_t hash = path.rfind('#');
    if (hash == std::string_view::npos || hash == 0 || hash + 1 == path.size())
        ctx.fail("a model clip is named \"models/file.glb#ClipName\", found \"" + std::string(path) + "\"");
    const std::string_view file = path.substr(0, hash), clip = path.substr(hash + 1);
    auto p = ctx.loadAsset(
        std::type_index(typeid(Model)), file,
        [](std::string_view f, LoadContext& c) -> std::shared_ptr<void> { return Model::loadAsset(f, c); });
    // The cast relies on the lambda above producing the same type as the type_index passed with
    // it.
    auto model = std::static_pointer_cast<Model>(p);
    if (auto c = model->clip(clip)) return c;
    std::string names;
    for (auto& c : model->clips()) names += (names.empty() ? "" : ", ") + c->name;
    const std::string text = "model \"" + std::string(file) + "\" has no clip \"" + std::string(clip) + "\" (" +
                             (names.empty() ? "it has no clips" : "its clips: " + names) + ")";
    ctx.fail(text);
    throw ContentLoadError(text);
}

}  // namespace nb
