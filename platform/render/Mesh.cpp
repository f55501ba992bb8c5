/*
 * Edits, checks and creates triangle meshes. The vertex and index setters replace one array at a
 * time and raise version_, plus layoutVersion_ when the vertex count or the indices change; they
 * do not compare arrays with each other, which is left to validate(). Generated shapes and meshes
 * read from JSON both go through these setters, and the JSON route ends with validate(). Order
 * matters: setIndices() resets the submeshes, so custom ranges must be set after it. Built-in
 * meshes are created once and shared by everyone who asks for them.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/render/AssetFile.h"
#include "platform/render/AssetJson.h"

namespace nb {

// The copy gets the geometry but no levels of detail, and its version counters are not taken from
// the source. A field added to Mesh must be added here and in operator= by hand, or copies
// silently lose it.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      positions_(o.positions_),
      normals_(o.normals_),
      uvs_(o.uvs_),
      indices_(o.indices_),
      subMeshes_(o.subMeshes_),
      boneWeights_(o.boneWeights_),
      bindPoses_(o.bindPoses_),
      blendShapes_(o.blendShapes_),
      bounds_(o.bounds_) {}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    positions_ = o.positions_;
    normals_ = o.normals_;
    uvs_ = o.uvs_;
    indices_ = o.indices_;
    subMeshes_ = o.subMeshes_;
    boneWeights_ = o.boneWeights_;
    bindPoses_ = o.bindPoses_;
    blendShapes_ = o.blendShapes_;
    // The old levels were checked against the geometry being replaced, and those of o are not
    // taken over, so the target has none until setLods() is called.
    lods_.clear();
    bounds_ = o.bounds_;
    // Counting up instead of copying o's counters gives a new number: a copied one could equal the
    // version already uploaded, and the change would go unnoticed.
    ++version_;
    ++layoutVersion_;
    return *this;
}

int Mesh::blendShapeIndex(std::string_view n) const {
    for (size_t i = 0; i < blendShapes_.size(); ++i)
        if (blendShapes_[i].name == n) return int(i);
    return -1;
}

void Mesh::setPositions(std::vector<Vec3> p) {
    // Moving the same number of vertices keeps the layout; only a different count raises
    // layoutVersion_. The comparison has to come before the old array is replaced.
    if (p.size() != positions_.size()) ++layoutVersion_;
    positions_ = std::move(p);
    recalculateBounds();
    ++version_;
}
void Mesh::setNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    ++version_;
}
void Mesh::setUvs(std::vector<Vec2> uv) {
    uvs_ = std::move(uv);
    ++version_;
}
void Mesh::setIndices(std::vector<uint32_t> i) {
    indices_ = std::move(i);
    // Old ranges may not fit the new indices, so they collapse to one that covers everything: 36
    // indices give the single range {0, 36}. Call setSubMeshes() after this, not before.
    subMeshes_ = {SubMesh{0, uint32_t(indices_.size())}};
    ++layoutVersion_;
    ++version_;
}
void Mesh::setSubMeshes(std::vector<SubMesh> s) {
    subMeshes_ = std::move(s);
    ++version_;
}
void Mesh::setBoneWeights(std::vector<BoneWeight> w) {
    // Weights are scaled to a sum of 1, so 2, 1, 1, 0 becomes 0.5, 0.25, 0.25, 0. A vertex whose
    // sum is not positive goes entirely to its first bone, which validate() then requires to have
    // a bind pose.
    for (BoneWeight& b : w) {
        float sum = b.weight[0] + b.weight[1] + b.weight[2] + b.weight[3];
        if (sum > 0.f)
            for (float& x : b.weight) x /= sum;
        else b.weight = {1.f, 0.f, 0.f, 0.f};
    }
    boneWeights_ = std::move(w);
    ++version_;
}
void Mesh::setBindPoses(std::vector<Mat4> b) {
    bindPoses_ = std::move(b);
    ++version_;
}
void Mesh::addBlendShape(BlendShape s) {
    blendShapes_.push_back(std::move(s));
    ++version_;
}

// Checks all levels before storing them, so a throw leaves the previous ones in place. Neither
// counter is raised, since the mesh's own arrays do not change.
void Mesh::setLods(std::vector<Lod> lods) {
    // Starting at infinity lets the first level have any finite limit. After that the limits must
    // strictly fall: 20, 11, 5 is accepted, 20, 20 is not.
    float previous = INFINITY;
    for (const Lod& l : lods) {
        // A mesh listing itself would own itself through the shared_ptr and never be freed.
        if (!l.mesh || l.mesh.get() == this)
            throw std::invalid_argument("mesh \"" + name + "\": a level of detail is missing");
        if (l.mesh->subMeshes().size() != subMeshes_.size())
            throw std::invalid_argument("mesh \"" + name + "\": level of detail \"" + l.mesh->name +
                                        "\" has other submeshes");
        // Written as a negated less-than so that a NaN limit is rejected too.
        if (!(l.maxPixels < previous))
            throw std::invalid_argument("mesh \"" + name + "\": levels of detail must go from fine to coarse");
        previous = l.maxPixels;
    }
    lods_ = std::move(lods);
}

void Mesh::recalculateBounds() {
    if (positions_.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const Vec3& p : positions_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds_ = Aabb::fromMinMax(lo, hi);
}

// Each triangle adds its face normal to its three corners, and the sums are then scaled to unit
// length. Vertices that share a position but not an index are not merged, so a split edge stays
// hard.
void Mesh::recalculateNormals() {
    std::vector<Vec3> n(positions_.size(), Vec3(0.f));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        // readMeshInto() calls this before validate(), so indices may still be out of range; such
        // triangles are skipped here and reported there.
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        const Vec3 f = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);  // area-weighted
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (Vec3& v : n) {
        const float l = glm::length(v);
        // A vertex used by no triangle, or whose face normals cancel out, would divide by zero; it
        // gets straight up instead.
        v = l > 1e-12f ? v / l : Vec3(0.f, 1.f, 0.f);
    }
    normals_ = std::move(n);
    ++version_;
}

// Returns the first problem found, or an empty string when the arrays agree. Normals, UVs and bone
// weights may be absent altogether, but if present need one entry per position.
std::string Mesh::validate() const {
    const size_t n = positions_.size();
    if (!normals_.empty() && normals_.size() != n)
        return "normals: " + std::to_string(normals_.size()) + " for " + std::to_string(n) + " positions";
    if (!uvs_.empty() && uvs_.size() != n)
        return "uvs: " + std::to_string(uvs_.size()) + " for " + std::to_string(n) + " positions";
    if (indices_.size() % 3 != 0) return "indices: " + std::to_string(indices_.size()) + " is not a multiple of 3";
    for (size_t i = 0; i < indices_.size(); ++i)
        if (indices_[i] >= n)
            return "indices[" + std::to_string(i) + "] = " + std::to_string(indices_[i]) + " is not below the " +
                   std::to_string(n) + " positions";
    for (size_t i = 0; i < subMeshes_.size(); ++i) {
        const SubMesh& s = subMeshes_[i];
        // The sum is done in size_t because start + count in 32 bits could wrap around and pass.
        // With 36 indices, {30, 6} fits and {30, 9} does not.
        if (s.start % 3 != 0 || s.count % 3 != 0 || size_t(s.start) + s.count > indices_.size())
            return "submeshes[" + std::to_string(i) + "] is not a whole-triangle range of the indices";
    }
    if (!boneWeights_.empty()) {
        if (boneWeights_.size() != n)
            return "boneWeights: " + std::to_string(boneWeights_.size()) + " for " + std::to_string(n) + " positions";
        // A bone number with zero weight is not checked, so unused places may hold any value.
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k)
                if (boneWeights_[i].weight[size_t(k)] > 0.f && boneWeights_[i].bone[size_t(k)] >= bindPoses_.size())
                    return "boneWeights[" + std::to_string(i) + "] names bone " +
                           std::to_string(boneWeights_[i].bone[size_t(k)]) + " but there are " +
                           std::to_string(bindPoses_.size()) + " bind poses";
    }
    for (size_t i = 0; i < blendShapes_.size(); ++i) {
        const BlendShape& s = blendShapes_[i];
        if (s.deltaPositions.size() != n || (!s.deltaNormals.empty() && s.deltaNormals.size() != n))
            return "blendShapes[" + std::to_string(i) + "] (\"" + s.name + "\") needs one delta per vertex (" +
                   std::to_string(n) + ")";
    }
    return {};
}

// ---- built-in shapes ------------------------------------------------------------------------------------

namespace {

// Collects the vertices and triangles of one generated shape. Add vertices with vert(), join them
// by the returned indices with tri() or quad(), then call done() once: it moves the arrays into
// the mesh and leaves the builder without them.
struct Builder {
    std::vector<Vec3> p, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;

    uint32_t vert(Vec3 pos, Vec3 nor, Vec2 t) {
        p.push_back(pos);
        n.push_back(nor);
        uv.push_back(t);
        return uint32_t(p.size() - 1);
    }
    // Adds a triangle wound so that it faces along its vertices' normals.
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        const Vec3 f = glm::cross(p[b] - p[a], p[c] - p[a]);
        // The length of f is twice the triangle's area, and the test uses its square. At a pole
        // two corners coincide, so one triangle of each quad there is dropped.
        if (glm::dot(f, f) < 1e-14f) return;  // degenerate (a pole)
        // Callers may therefore pass corners in either direction, as makeCube() does for opposite
        // sides.
        if (glm::dot(f, n[a] + n[b] + n[c]) < 0.f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    // Splits along the a-c diagonal, so the corners must go round the outline in order, in either
    // direction.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    std::shared_ptr<Mesh> done(std::string name) {
        auto m = std::make_shared<Mesh>(std::move(name));
        m->setPositions(std::move(p));
        m->setNormals(std::move(n));
        m->setUvs(std::move(uv));
        m->setIndices(std::move(idx));
        return m;
    }
};

constexpr float kPi = 3.14159265358979f;

std::shared_ptr<Mesh> makeCube() {
    Builder b;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each side gets its own four corners, since a shared corner could hold only one normal and
    // the edges would shade round: 24 vertices, 36 indices. u and v are the two other axes; for a
    // = 1 the normal is along Y, u is Z and v is X.
    for (int a = 0; a < 3; ++a)
        for (float s : {1.f, -1.f}) {
            const Vec3 nrm = axes[a] * s;
            const Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const Vec3 c = nrm * 0.5f;
            uint32_t i0 = b.vert(c - u * 0.5f - v * 0.5f, nrm, {0, 0});
            uint32_t i1 = b.vert(c + u * 0.5f - v * 0.5f, nrm, {1, 0});
            uint32_t i2 = b.vert(c + u * 0.5f + v * 0.5f, nrm, {1, 1});
            uint32_t i3 = b.vert(c - u * 0.5f + v * 0.5f, nrm, {0, 1});
            b.quad(i0, i1, i2, i3);
        }
    return b.done("builtin:cube");
}

// Latitude-longitude rings; `halfHeight` splits the sphere at the equator into two caps (a capsule).
std::shared_ptr<Mesh> makeRounded(std::string name, int segments, int ringsPerHalf, float halfHeight) {
    Builder b;
    const float r = 0.5f;
    // Full height, used to spread v from 0 at the bottom to 1 at the top. With halfHeight 0.5 it
    // is 2, so the upper equator at y = 0.5 gets v = 0.75.
    const float totalH = 2.f * (r + halfHeight);
    std::vector<uint32_t> prev, cur;
    const int rings = ringsPerHalf * 2;
    // A capsule runs one ring more than a sphere. With ringsPerHalf = 4, rings 4 and 5 both have k
    // = 4 (the equator), first shifted up by halfHeight and then down; the band of quads between
    // them is the straight wall.
    for (int ring = 0; ring <= rings + (halfHeight > 0.f ? 1 : 0); ++ring) {
        // With a cylinder part the equator appears twice (top and bottom caps).
        int k = ring;
        float yOff = halfHeight;
        if (halfHeight > 0.f && ring > ringsPerHalf) {
            k = ring - 1;
            yOff = -halfHeight;
        }
        const float phi = kPi * float(k) / float(rings);  // 0 at the top
        const float y = std::cos(phi), rr = std::sin(phi);
        cur.clear();
        // The last column stands where the first does but has u = 1, not 0; sharing the vertex
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float th = 2.f * kPi * float(s) / float(segments);
            const Vec3 nrm{rr * std::sin(th), y, rr * std::cos(th)};
            const Vec3 pos = nrm * r + Vec3(0.f, yOff, 0.f);
            cur.push_back(b.vert(pos, nrm, {float(s) / float(segments), (pos.y + totalH * 0.5f) / totalH}));
        }
        if (!prev.empty())
            for (int s = 0; s < segments; ++s)
                b.quad(prev[size_t(s)], prev[size_t(s + 1)], cur[size_t(s + 1)], cur[size_t(s)]);
        prev = cur;
    }
    return b.done(std::move(name));
}

std::shared_ptr<Mesh> makeCylinder(int segments, const char* name = "builtin:cylinder") {
    Builder b;
    const float r = 0.5f;
    for (int s = 0; s < segments; ++s) {
        const float t0 = 2.f * kPi * float(s) / float(segments), t1 = 2.f * kPi * float(s + 1) / float(segments);
        // Both edges carry the true radial normals, so neighbouring facets agree where they meet
        // and the wall shades smoothly although their vertices are not shared.
        const Vec3 n0{std::sin(t0), 0, std::cos(t0)}, n1{std::sin(t1), 0, std::cos(t1)};
        const float u0 = float(s) / float(segments), u1 = float(s + 1) / float(segments);
        uint32_t a = b.vert(n0 * r + Vec3(0, -1, 0), n0, {u0, 0});
        uint32_t c = b.vert(n1 * r + Vec3(0, -1, 0), n1, {u1, 0});
        uint32_t d = b.vert(n1 * r + Vec3(0, 1, 0), n1, {u1, 1});
        uint32_t e = b.vert(n0 * r + Vec3(0, 1, 0), n0, {u0, 1});
        b.quad(a, c, d, e);
    }
    for (float side : {1.f, -1.f}) {
        const Vec3 nrm{0, side, 0};
        // The caps need vertices of their own: the wall already has points on the rim, but with
        // sideways normals.
        uint32_t centre = b.vert({0, side, 0}, nrm, {0.5f, 0.5f});
        std::vector<uint32_t> ring;
        for (int s = 0; s <= segments; ++s) {
            const float th = 2.f * kPi * float(s) / float(segments);
            ring.push_back(b.vert({std::sin(th) * r, side, std::cos(th) * r}, nrm,
                                  {0.5f + 0.5f * std::sin(th), 0.5f + 0.5f * std::cos(th)}));
        }
        for (int s = 0; s < segments; ++s) b.tri(centre, ring[size_t(s)], ring[size_t(s + 1)]);
    }
    return b.done(name);
}

// Builds (cells + 1) squared vertices in rows: with 10 cells, 121 vertices and 200 triangles. With
// xy the sheet stands upright and faces -Z, otherwise it lies flat and faces +Y.
std::shared_ptr<Mesh> makePlane(float size, int cells, bool xy) {
    Builder b;
    std::vector<uint32_t> grid;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float u = float(i) / float(cells), v = float(j) / float(cells);
            const float x = (u - 0.5f) * size, w = (v - 0.5f) * size;
            if (xy) grid.push_back(b.vert({x, w, 0}, {0, 0, -1}, {u, v}));
            else grid.push_back(b.vert({x, 0, w}, {0, 1, 0}, {u, v}));
        }
    const auto at = [&](int i, int j) { return grid[size_t(j * (cells + 1) + i)]; };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.done(xy ? "builtin:quad" : "builtin:plane");
}

// How far, in pixels, the outline of a coarser level of a round shape may stray from the true curve: about
// what the full meshes show when they are largest on screen (the player's ball up close), so a level is
// never more faceted than the full mesh already looks.
constexpr float kOutlinePixels = 0.4f;

// Gives a round built-in shape (radius 0.5) its coarser levels, finest first, each with the largest angle
// between two neighbouring segments or rings: a level is drawn while the outline of its facets stays
// within kOutlinePixels of the circle, measured on the bounding sphere the renderer projects.
std::shared_ptr<Mesh> withRoundLods(std::shared_ptr<Mesh> full,
                                    std::initializer_list<std::pair<std::shared_ptr<Mesh>, float>> levels) {
    // Converts from the shape's own radius of 0.5 to that of the bounding sphere, since the limit
    // below is first worked out for the circle itself.
    const float boundsPerRadius = glm::length(full->bounds().extents()) / 0.5f;
    std::vector<Mesh::Lod> lods;
    for (const auto& [mesh, stepDegrees] : levels) {
        // How far the middle of a chord falls inside the circle. For a 30 degree step it is 1 -
        // cos 15 = 0.034, so the facets stay within 0.4 pixels up to a radius of about 11.7
        // pixels; for 45 degrees, about 5.3. Wider steps give smaller limits, which is the falling
        // order setLods() demands.
        const float sagitta = 1.f - std::cos(glm::radians(stepDegrees) * 0.5f);  // of a unit circle
        lods.push_back({mesh, kOutlinePixels / sagitta * boundsPerRadius});
    }
    full->setLods(std::move(lods));
    return full;
}

}  // namespace

const std::array<std::string_view, 7>& Mesh::builtinNames() {
    static constexpr std::array<std::string_view, 7> names{"cube",  "sphere", "cylinder", "capsule",
                                                           "plane", "quad",   "disc"};
    return names;
}

// Takes the name without the "builtin:" prefix and returns null for an unknown one. All shapes are
// built on the first call, whichever is asked for, and later calls hand out the same objects, so
// editing a returned mesh changes it for every user; copy it first.
std::shared_ptr<Mesh> Mesh::builtin(std::string_view n) {
    // The round shapes come with coarser levels for when they are small on screen (a level's angle is the
    // larger of its segments' and its rings').
    static const std::shared_ptr<Mesh> cube = makeCube();
    // In "builtin:sphere/12" the segments step by 360 / 12 = 30 degrees and the rings by 180 / 8 =
    // 22.5, hence 30.
    static const std::shared_ptr<Mesh> sphere =
        withRoundLods(makeRounded("builtin:sphere", 20, 6, 0.f), {{makeRounded("builtin:sphere/16", 16, 5, 0.f), 22.5f},
                                                                  {makeRounded("builtin:sphere/12", 12, 4, 0.f), 30.f},
                                                                  {makeRounded("builtin:sphere/8", 8, 3, 0.f), 45.f}});
    static const std::shared_ptr<Mesh> cylinder =
        withRoundLods(makeCylinder(20),
                      {{makeCylinder(12, "builtin:cylinder/12"), 30.f}, {makeCylinder(8, "builtin:cylinder/8"), 45.f}});
    static const std::shared_ptr<Mesh> capsule = withRoundLods(
        makeRounded("builtin:capsule", 20, 4, 0.5f),
        {{makeRounded("builtin:capsule/12", 12, 3, 0.5f), 30.f}, {makeRounded("builtin:capsule/8", 8, 2, 0.5f), 45.f}});
    static const std::shared_ptr<Mesh> plane = makePlane(10.f, 10, false);
    static const std::shared_ptr<Mesh> quad = makePlane(1.f, 1, true);
    // The cylinder with a round edge at any size: wide flat pads show no corners.
    static const std::shared_ptr<Mesh> disc =
        withRoundLods(makeCylinder(72, "builtin:disc"), {{makeCylinder(36, "builtin:disc/36"), 10.f},
                                                         {makeCylinder(24, "builtin:disc/24"), 15.f},
                                                         {makeCylinder(16, "builtin:disc/16"), 22.5f}});
    if (n == "cube") return cube;
    if (n == "sphere") return sphere;
    if (n == "cylinder") return cylinder;
    if (n == "capsule") return capsule;
    if (n == "plane") return plane;
    if (n == "quad") return quad;
    if (n == "disc") return disc;
    return nullptr;
}

// ---- the file format ------------------------------------------------------------------------------------

namespace {

// Reads a flat number list into groups of N. A missing key gives an empty list, which is how
// optional arrays stay unset. With N = 3, element 7 goes to out[2][1], the y of the third vector.
template <int N>
std::vector<glm::vec<N, float>> readTuples(const Json& j, const char* key, LoadContext& ctx) {
    std::vector<glm::vec<N, float>> out;
    if (!j.contains(key)) return out;
    LoadScope s(ctx, key);
    const Json& a = j[key];
    if (!a.is_array()) ctx.fail("expected a flat list of numbers, found " + jsonTypeName(a));
    if (a.size() % N != 0)
        ctx.fail("expected groups of " + std::to_string(N) + " numbers, found " + std::to_string(a.size()) +
                 " numbers");
    out.resize(a.size() / N);
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_number()) {
            LoadScope e(ctx, i);
            ctx.fail("expected a number, found " + jsonTypeName(a[i]));
        }
        out[i / N][int(i % N)] = a[i].get<float>();
    }
    return out;
}

// A number written as 3.0 is rejected even though its value is whole.
uint32_t readIndex(const Json& v, LoadContext& ctx) {
    if (!v.is_number_integer() || v.get<long long>() < 0)
        ctx.fail("expected a non-negative integer, found " + jsonTypeName(v));
    return uint32_t(v.get<long long>());
}

// Reads the fields in the order they depend on each other, whatever order the JSON uses, and
// validates the whole at the end. The code relies on ctx.fail() not returning, as it goes on to
// use the value just tested.
void readMeshInto(Mesh& m, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a mesh object, found " + jsonTypeName(j));
    static const char* known[] = {"name",      "positions",   "normals",   "uvs",        "indices",
                                  "submeshes", "boneWeights", "bindPoses", "blendShapes"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        // Unknown keys fail before any field is read, so a misspelt optional one is not silently
        // left out.
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) {
            LoadScope s(ctx, it.key());
            ctx.fail("unknown field \"" + it.key() +
                     "\" (positions, normals, uvs, indices, submeshes, boneWeights, bindPoses, blendShapes)");
        }
    }
    if (j.contains("name") && j["name"].is_string()) m.name = j["name"].get<std::string>();
    if (!j.contains("positions")) ctx.fail("a mesh needs \"positions\"");
    if (!j.contains("indices")) ctx.fail("a mesh needs \"indices\"");
    m.setPositions(readTuples<3>(j, "positions", ctx));
    {
        LoadScope s(ctx, "indices");
        const Json& a = j["indices"];
        if (!a.is_array()) ctx.fail("expected a list of vertex indices, found " + jsonTypeName(a));
        std::vector<uint32_t> idx(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            LoadScope e(ctx, i);
            idx[i] = readIndex(a[i], ctx);
        }
        m.setIndices(std::move(idx));
    }
    m.setUvs(readTuples<2>(j, "uvs", ctx));
    if (j.contains("normals")) m.setNormals(readTuples<3>(j, "normals", ctx));
    if (j.contains("submeshes")) {
        LoadScope s(ctx, "submeshes");
        const Json& a = j["submeshes"];
        if (!a.is_array()) ctx.fail("expected a list of [start, count], found " + jsonTypeName(a));
        std::vector<SubMesh> subs;
        for (size_t i = 0; i < a.size(); ++i) {
            LoadScope e(ctx, i);
            if (!a[i].is_array() || a[i].size() != 2) ctx.fail("expected [start, count]");
            subs.push_back({readIndex(a[i][0], ctx), readIndex(a[i][1], ctx)});
        }
        m.setSubMeshes(std::move(subs));
    }
    if (j.contains("bindPoses")) {
        LoadScope s(ctx, "bindPoses");
        const Json& a = j["bindPoses"];
        if (!a.is_array()) ctx.fail("expected a list of matrices, found " + jsonTypeName(a));
        std::vector<Mat4> poses(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            LoadScope e(ctx, i);
            if (!a[i].is_array() || a[i].size() != 16) ctx.fail("expected 16 numbers (a column-major matrix)");
            for (size_t k = 0; k < 16; ++k) {
                if (!a[i][k].is_number()) ctx.fail("expected a number, found " + jsonTypeName(a[i][k]));
                // The numbers run column by column: k = 13 lands in column 3, row 1, the y of a
                // translation.
                poses[i][int(k / 4)][int(k % 4)] = a[i][k].get<float>();
            }
        }
        m.setBindPoses(std::move(poses));
    }
    if (j.contains("boneWeights")) {
        LoadScope s(ctx, "boneWeights");
        const Json& a = j["boneWeights"];
        if (!a.is_array()) ctx.fail("expected a list of {bones, weights}, found " + jsonTypeName(a));
        std::vector<BoneWeight> w(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            LoadScope e(ctx, i);
            const Json& o = a[i];
            if (!o.is_object() || !o.contains("bones") || !o.contains("weights") || !o["bones"].is_array() ||
                !o["weights"].is_array() || o["bones"].size() > 4 || o["bones"].size() != o["weights"].size())
                ctx.fail("expected {\"bones\": [up to 4 indices], \"weights\": [as many numbers]}");
            // Fewer than four bones may be listed; the places left over must weigh nothing, or
            // setBoneWeights() would count them in the sum.
            w[i].weight = {0.f, 0.f, 0.f, 0.f};
            for (size_t k = 0; k < o["bones"].size(); ++k) {
                w[i].bone[k] = uint16_t(readIndex(o["bones"][k], ctx));
                if (!o["weights"][k].is_number()) ctx.fail("expected a number weight");
                w[i].weight[k] = o["weights"][k].get<float>();
            }
        }
        m.setBoneWeights(std::move(w));
    }
    if (j.contains("blendShapes")) {
        LoadScope s(ctx, "blendShapes");
        const Json& a = j["blendShapes"];
        if (!a.is_array()) ctx.fail("expected a list of blend shapes, found " + jsonTypeName(a));
        for (size_t i = 0; i < a.size(); ++i) {
            LoadScope e(ctx, i);
            if (!a[i].is_object() || !a[i].contains("positions"))
                ctx.fail("expected {\"name\", \"positions\", \"normals\"?}");
            BlendShape bs;
            bs.name = a[i].value("name", "shape" + std::to_string(i));
            bs.deltaPositions = readTuples<3>(a[i], "positions", ctx);
            bs.deltaNormals = readTuples<3>(a[i], "normals", ctx);
            m.addBlendShape(std::move(bs));
        }
    }
    // Needs positions and indices, so it runs after both. An empty "normals" list is treated like
    // a missing one.
    if (m.normals().empty()) m.recalculateNormals();
    if (std::string err = m.validate(); !err.empty()) ctx.fail(err);
}

}  // namespace

std::shared_ptr<Mesh> meshFromJson(const Json& j, LoadContext& ctx) {
    auto m = std::make_shared<Mesh>("inline mesh");
    readMeshInto(*m, j, ctx);
    return m;
}

// A path with the built-in prefix does not touch the disk and returns the shared mesh; any other
// path is read into a new one.
std::shared_ptr<Mesh> Mesh::loadAsset(std::string_view path, LoadContext& ctx) {
    if (path.substr(0, 8) == "builtin:") {
        if (auto m = builtin(path.substr(8))) return m;
        ctx.fail("unknown built-in mesh \"" + std::string(path) +
                 "\" (builtin:cube, builtin:sphere, builtin:cylinder, builtin:capsule, builtin:plane, builtin:quad)");
    }
    const std::filesystem::path file = ctx.resolvePath(path);
    const std::string label = "mesh file \"" + std::string(path) + "\"";
    const Json j = readJsonFile(file, label, &ctx);
    AssetFileContext sub(&ctx, label);
    auto m = std::make_shared<Mesh>(std::string(path));
    readMeshInto(*m, j, sub);
    // Set again after reading, so a "name" in the file does not replace the asset path.
    m->name = std::string(path);
    return m;
}

std::shared_ptr<Mesh> Mesh::loadFile(const std::string& fileName) {
    const std::filesystem::path file(fileName);
    const std::string label = "mesh file \"" + file.string() + "\"";
    const Json j = readJsonFile(file, label, nullptr);
    AssetFileContext sub(nullptr, label, file.parent_path());
    // Here the file name is only a default: a "name" in the JSON replaces it, unlike in
    // loadAsset().
    auto m = std::make_shared<Mesh>(file.filename().string());
    readMeshInto(*m, j, sub);
    return m;
}

NB_DEFINE_ASSET_FIELD_TYPE(Mesh, meshFromJson)

}  // namespace nb
