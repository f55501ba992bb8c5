#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Aabb.h"
#include "platform/math/Math.h"
#include "platform/render/GpuResource.h"

namespace nb {

class LoadContext;

// Up to four bone influences of one vertex; weights sum to 1 (normalised on load).
struct BoneWeight {
    std::array<uint16_t, 4> bone{0, 0, 0, 0};
    std::array<float, 4> weight{1.f, 0.f, 0.f, 0.f};
};

// Offsets added to the vertices at full weight (100).
struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaPositions;
    std::vector<Vec3> deltaNormals;  // empty or one per vertex
};

// A range of the index list drawn with one material (materials[i] of the renderer draws submesh i).
struct SubMesh {
    uint32_t start = 0;
    uint32_t count = 0;
};

// Triangle geometry, shared between renderers. Triangles wind clockwise seen from their front (the
// left-handed convention); their outward normal is cross(b - a, c - a).
//
// File format (JSON), flat lists of numbers:
//   {"positions": [x,y,z, ...], "normals": [...]?, "uvs": [u,v, ...]?, "indices": [i0,i1,i2, ...],
//    "submeshes": [[start, count], ...]?,
//    "boneWeights": [{"bones": [b0,b1,b2,b3], "weights": [w0,w1,w2,w3]}, ...]?  (one per vertex),
//    "bindPoses": [[16 numbers, column-major], ...]?,
//    "blendShapes": [{"name": "smile", "positions": [dx,dy,dz, ...], "normals": [...]?}, ...]?}
// Missing normals are computed from the triangles.
class Mesh {
public:
    std::string name;

    Mesh() = default;
    explicit Mesh(std::string n) : name(std::move(n)) {}
    // Copies the geometry (to vary a shared mesh); the copy makes its own GPU buffers.
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);

    // Built-in shapes, shared process-wide (null for an unknown name): "cube" (1x1x1), "sphere"
    // (diameter 1), "cylinder" (height 2, diameter 1), "capsule" (height 2, diameter 1), "plane"
    // (10x10 on XZ, facing +Y), "quad" (1x1 on XY, facing -Z, towards a default camera), "disc" (the
    // cylinder with a finer round edge, for wide flat pads).
    static std::shared_ptr<Mesh> builtin(std::string_view name);
    static const std::array<std::string_view, 7>& builtinNames();
    // "builtin:NAME" or a mesh file inside the content root.
    static std::shared_ptr<Mesh> loadAsset(std::string_view path, LoadContext& ctx);
    // Outside the content loader (tools, tests); throws ContentLoadError.
    static std::shared_ptr<Mesh> loadFile(const std::string& file);

    // ---- data ---------------------------------------------------------------------------------------
    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    const std::vector<Mat4>& bindPoses() const { return bindPoses_; }
    const std::vector<BlendShape>& blendShapes() const { return blendShapes_; }
    size_t vertexCount() const { return positions_.size(); }
    int blendShapeIndex(std::string_view name) const;

    // Setting positions recomputes the bounds; every change bumps version() so the GPU copy follows.
    void setPositions(std::vector<Vec3> p);
    void setNormals(std::vector<Vec3> n);
    void setUvs(std::vector<Vec2> uv);
    void setIndices(std::vector<uint32_t> i);  // one submesh over all indices
    void setSubMeshes(std::vector<SubMesh> s);
    void setBoneWeights(std::vector<BoneWeight> w);
    void setBindPoses(std::vector<Mat4> b);
    void addBlendShape(BlendShape s);
    // In-place updates of the same vertex count (skinning output): no reallocation.
    std::vector<Vec3>& editPositions() {
        ++version_;
        return positions_;
    }
    std::vector<Vec3>& editNormals() {
        ++version_;
        return normals_;
    }
    void recalculateNormals();
    void recalculateBounds();

    // An error text for inconsistent data (sizes, indices out of range), empty when usable.
    std::string validate() const;

    // Coarser versions of the mesh, finest first, drawn in its place while it is small on screen: lods()[i]
    // stands in while the mesh's bounding sphere is at most lods()[i].maxPixels in radius on screen. The
    // built-in round shapes have them, chosen so that their outline stays as close to the true curve
    // as the full mesh's does when it is closest. Copies of a mesh have none (their geometry may vary).
    struct Lod {
        std::shared_ptr<const Mesh> mesh;  // the same submeshes, in the same order
        float maxPixels = 0.f;
    };
    const std::vector<Lod>& lods() const { return lods_; }
    // Throws std::invalid_argument when a level is missing, has other submeshes or is not coarser.
    void setLods(std::vector<Lod> lods);
    // The mesh to draw when the bounding sphere is `radiusPixels` in radius on screen.
    const Mesh& forScreenRadius(float radiusPixels) const {
        const Mesh* m = this;
        for (const Lod& l : lods_) {
            if (radiusPixels > l.maxPixels) break;
            m = l.mesh.get();
        }
        return *m;
    }

    const Aabb& bounds() const { return bounds_; }
    uint64_t version() const { return version_; }
    // Bumped when the vertex/index counts or layout change (a resize rather than an update).
    uint64_t layoutVersion() const { return layoutVersion_; }

    mutable std::unique_ptr<GpuResource> gpu;  // the backend's buffers

private:
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Mat4> bindPoses_;
    std::vector<BlendShape> blendShapes_;
    std::vector<Lod> lods_;
    Aabb bounds_;
    uint64_t version_ = 1;
    uint64_t layoutVersion_ = 1;
};

}  // namespace nb

// Content names a mesh (a file or a built-in) or defines one inline (meshFromJson, AssetJson.h).
NB_DECLARE_FIELD_TYPE(std::shared_ptr<nb::Mesh>)
