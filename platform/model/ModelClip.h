#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace nb {

class LoadContext;

// What one channel of an imported clip animates on its node.
enum class ClipTarget : uint8_t { Translation, Rotation, Scale, Weights };
enum class ClipInterpolation : uint8_t { Step, Linear, CubicSpline };

// One animated property of one node, keyed in time. `path` names the node from the model's instance
// root ("Runner/Hips/Spine"). Values are in engine space (the importer converts them), `width` floats a
// key: 3 for translation and scale, 4 for a rotation (x, y, z, w), the blend-shape count for weights
// (0..1 as in the file). Cubic splines store in-tangent, value, out-tangent per key.
struct ClipChannel {
    std::string path;
    ClipTarget target = ClipTarget::Translation;
    ClipInterpolation interpolation = ClipInterpolation::Linear;
    uint32_t width = 3;
    std::vector<float> times;
    std::vector<float> values;

    // Writes `width` floats of the value at time t (clamped to the keys) into out. No allocation.
    void sample(float t, float* out) const;
};

// A clip of an imported model, shared like the model. Content names it "models/runner.glb#Run".
class ModelClip {
public:
    std::string name;
    float length = 0.f;  // the last key of any channel
    std::vector<ClipChannel> channels;

    // "file#clip": loads the model once (cached with the other assets) and picks its clip by name.
    static std::shared_ptr<ModelClip> loadAsset(std::string_view path, LoadContext& ctx);
};

}  // namespace nb
