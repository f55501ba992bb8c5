#pragma once
#include <algorithm>

#include "platform/math/Math.h"

namespace nb {

// An axis-aligned box as centre and half-size.
struct Bounds {
    Vec3 center{0.f};
    Vec3 extents{0.f};

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    static Bounds fromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    bool contains(Vec3 p) const {
        const Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // The box around this box after an affine transform.
    Bounds transformed(const Mat4& m) const {
        const Vec3 c = Vec3(m * Vec4(center, 1.f));
        const glm::mat3 a = glm::mat3(m);
        Vec3 e{0.f};
        for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * extents[col];
        return {c, e};
    }
};

}  // namespace nb
