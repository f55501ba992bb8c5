/*
 * Builds an inward-facing dome once at awake, then places and colours it in each late update.
 * awake finds the mesh renderer and gives it the generated mesh; lateUpdate moves the object under
 * the followed one and sets two material colours, one from the fog and one from the slot list. The
 * move works without a renderer, while the colouring needs a renderer, a material and at least one
 * slot colour.
 */
#include "sky/SkyDome.h"

#include <cmath>

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace nb {

NB_DEFINE_COMPONENT(SkyDome)

void SkyDome::reflect(TypeBuilder<SkyDome>& t) {
    t.field("m_SkyColors", &SkyDome::slotColors)
        .field("m_Follow", &SkyDome::followed)
        .field("m_RimHeight", &SkyDome::height);
}

size_t SkyDome::slotForLevel(int32_t levelNumber) {
    const int32_t r = levelNumber % int32_t(kSlotCount);
    // C++ remainders keep the sign of the dividend: level -3 gives -3, which is moved up to slot
    // 7.
    return size_t(r < 0 ? r + int32_t(kSlotCount) : r);
}

std::shared_ptr<Mesh> SkyDome::makeDomeMesh(int rings, int segments) {
    // Rows from a skirt just below the rim (-0.15) over the rim (0) up to the top (1).
    std::vector<Vec3> pos, nrm;
    std::vector<float> heights{-0.15f};
    // Sine steps space the rows by equal angles, not equal heights; there are rings + 1 of them
    // besides the skirt.
    for (int i = 0; i <= rings; ++i) heights.push_back(std::sin(float(i) / float(rings) * 1.5707964f));
    for (float y : heights) {
        const float r = y < 0.f ? 1.f : std::sqrt(std::max(0.f, 1.f - y * y));
        // The last column repeats the first after a full turn, so a row holds segments + 1
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            const float a = float(s) / float(segments) * 6.2831855f;
            pos.push_back({r * std::sin(a), y, r * std::cos(a)});
            nrm.push_back(
                -glm::normalize(Vec3(r * std::sin(a), std::max(y, 0.f), r * std::cos(a)) + Vec3(0, 1e-4f, 0)));
        }
    }
    std::vector<uint32_t> idx;
    const uint32_t row = uint32_t(segments + 1);
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        // Front faces look inwards: the outward normal cross(b - a, c - a) points at the centre.
        const Vec3 n = glm::cross(pos[b] - pos[a], pos[c] - pos[a]);
        if (glm::dot(n, -(pos[a] + pos[b] + pos[c])) < 0.f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    };
    for (uint32_t i = 0; i + 1 < heights.size(); ++i)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            const uint32_t a = i * row + s, b = a + 1, c = a + row, d = c + 1;
            tri(a, c, b);
            if (i + 2 < heights.size()) tri(b, c, d);  // the top row closes to a point: one triangle
        }
    auto mesh = std::make_shared<Mesh>("sky_dome");
    mesh->setPositions(std::move(pos));
    mesh->setNormals(std::move(nrm));
    mesh->setIndices(std::move(idx));
    return mesh;
}

void SkyDome::awake() {
    renderer_ = gameObject().getComponent<MeshRenderer>();
    if (renderer_) renderer_->mesh = makeDomeMesh(12, 32);
}

void SkyDome::lateUpdate() {
    if (GameObject* f = followed.get()) {
        const Vec3 c = f->transform().position();
        transform().setPosition({c.x, height, c.z});
    }
    // An empty list stops here, or the remainder by its size below would divide by zero.
    if (!renderer_ || slotColors.empty()) return;
    Material* m = renderer_->material();
    if (!m) return;
    // The horizon takes the fog colour the director's theme has set; the top, the level's slot.
    if (Renderer* r = engine().services().renderer) m->setColor(Material::kColor1, r->settings().fogColor());
    // The second remainder wraps a shorter list: level 18 is slot 8, which with 3 colours takes
    // index 2.
    m->setColor(Material::kColor2, slotColors[slotForLevel(GameDirector::state().levelNumber) % slotColors.size()]);
}

}  // namespace nb
