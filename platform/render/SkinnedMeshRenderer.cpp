/*
 * Deforms a mesh on the CPU into world space and registers the component with the engine's
 * renderer while it is enabled. bakeMesh starts from the source mesh's own vertices on each call,
 * adds the weighted blend shapes, then applies the bones or, without them, the component's
 * transform. Starting afresh keeps one bake's deformation out of the next.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Renderer.h"

namespace nb {

NB_DEFINE_COMPONENT(SkinnedMeshRenderer)

void SkinnedMeshRenderer::reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.field("mesh", &SkinnedMeshRenderer::mesh)
        .field("materials", &SkinnedMeshRenderer::materials)
        .field("bones", &SkinnedMeshRenderer::bones)
        .field("rootBone", &SkinnedMeshRenderer::rootBone)
        .field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights);
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    // A negative index is ignored. A high one grows the list with zeros: index 3 on an empty list
    // gives four entries.
    if (index < 0) return;
    if (size_t(index) >= blendShapeWeights.size()) blendShapeWeights.resize(size_t(index) + 1, 0.f);
    blendShapeWeights[size_t(index)] = weight;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    if (index < 0 || size_t(index) >= blendShapeWeights.size()) return 0.f;
    return blendShapeWeights[size_t(index)];
}

void SkinnedMeshRenderer::bakeMesh(Mesh& out) {
    if (!mesh) return;
    const Mesh& src = *mesh;
    const size_t n = src.vertexCount();
    if (out.vertexCount() != n || out.indices().size() != src.indices().size()) {
        out.setPositions(src.positions());
        out.setNormals(src.normals());
        out.setUvs(src.uvs());
        out.setIndices(src.indices());
        out.setSubMeshes(src.subMeshes());
    }
    std::vector<Vec3>& pos = out.editPositions();
    std::vector<Vec3>& nor = out.editNormals();
    const auto& sp = src.positions();
    const auto& sn = src.normals();
    nor.resize(n, Vec3(0.f, 1.f, 0.f));

    // Blend shapes first, in the mesh's own space.
    for (size_t i = 0; i < n; ++i) {
        pos[i] = sp[i];
        nor[i] = i < sn.size() ? sn[i] : Vec3(0.f, 1.f, 0.f);
    }
    const auto& shapes = src.blendShapes();
    for (size_t s = 0; s < shapes.size() && s < blendShapeWeights.size(); ++s) {
        // Weights are percentages: 50 becomes 0.5, so a delta of (0, 2, 0) moves the vertex up by
        // 1.
        const float w = blendShapeWeights[s] * 0.01f;
        if (w == 0.f) continue;
        const BlendShape& b = shapes[s];
        for (size_t i = 0; i < n; ++i) pos[i] += b.deltaPositions[i] * w;
        if (!b.deltaNormals.empty())
            for (size_t i = 0; i < n; ++i) nor[i] += b.deltaNormals[i] * w;
    }

    // Then the bones: each vertex is the weighted blend of its bones' (current pose * inverse bind pose).
    const auto& binds = src.bindPoses();
    const auto& weights = src.boneWeights();
    const Mat4& self = transform().localToWorld();
    const bool skinned = !weights.empty() && !binds.empty() && !bones.empty();
    if (skinned) {
        skin_.resize(binds.size());
        for (size_t b = 0; b < binds.size(); ++b) {
            const Transform* bone = b < bones.size() ? bones[b].get() : nullptr;
            // A missing or unresolved bone is replaced by the component's own transform, so its
            // vertices follow the object.
            skin_[b] = (bone ? bone->localToWorld() : self) * binds[b];
        }
        for (size_t i = 0; i < n; ++i) {
            const BoneWeight& bw = weights[i];
            Mat4 m(0.f);
            // The bone index is clamped to the last matrix, so one beyond the bind poses cannot
            // read past skin_.
            for (size_t k = 0; k < 4; ++k)
                if (bw.weight[k] > 0.f) m += skin_[std::min<size_t>(bw.bone[k], skin_.size() - 1)] * bw.weight[k];
            pos[i] = Vec3(m * Vec4(pos[i], 1.f));
            const Vec3 nn = glm::mat3(m) * nor[i];
            const float l = glm::length(nn);
            // Opposing rotations can blend to a near-zero normal; up is used then, because
            // dividing by that length could give NaN.
            nor[i] = l > 1e-12f ? nn / l : Vec3(0.f, 1.f, 0.f);
        }
    } else {
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(self)));
        for (size_t i = 0; i < n; ++i) {
            pos[i] = Vec3(self * Vec4(pos[i], 1.f));
            nor[i] = glm::normalize(nm * nor[i]);
        }
    }
    out.recalculateBounds();
}

void SkinnedMeshRenderer::onEnable() {
    if (Renderer* r = gameObject().engine().services().renderer) r->add(*this);
}
void SkinnedMeshRenderer::onDisable() {
    // Uses the stored renderer_ instead of looking the service up again, and does nothing while it
    // is null.
    if (renderer_) renderer_->remove(*this);
}

}  // namespace nb
