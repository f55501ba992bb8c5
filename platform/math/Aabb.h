#pragma once
#include "platform/math/Math.h"

namespace nb {

// An axis-aligned box by its corners: colliders report theirs in world space, meshes in their own space.
struct Aabb {
    Vec3 min{0.f};
    Vec3 max{0.f};

    static Aabb fromMinMax(Vec3 lo, Vec3 hi) { return {lo, hi}; }
    static Aabb fromCenterExtents(Vec3 center, Vec3 extents) { return {center - extents, center + extents}; }

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    bool intersects(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    // The box around this box after an affine transform.
    Aabb transformed(const Mat4& m) const {
        const Vec3 c = Vec3(m * Vec4(center(), 1.f));
        const glm::mat3 a = glm::mat3(m);
        const Vec3 half = extents();
        Vec3 e{0.f};
        for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * half[col];
        return fromCenterExtents(c, e);
    }
};

}  // namespace nb
