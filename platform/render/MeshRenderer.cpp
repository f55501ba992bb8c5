/*
 * Connects two drawable components, one for meshes and one for lines, to the engine. Both expose
 * their fields through reflection, add themselves to the engine's renderer service when enabled
 * and leave it when disabled. Without that service, enabling does nothing.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Renderer.h"

namespace nb {

NB_DEFINE_COMPONENT(MeshRenderer)
NB_DEFINE_COMPONENT(LineRenderer)

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("materials", &MeshRenderer::materials)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    // The function returns a reference, so the empty case needs a null pointer that outlives the
    // call.
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials[0];
}

void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
    // Replaces the first entry only; materials for later submeshes stay as they are.
    if (materials.empty()) materials.push_back(std::move(m));
    else materials[0] = std::move(m);
}

Aabb MeshRenderer::bounds() const {
    // Without a mesh the result is a zero-size box at the object's position.
    if (!mesh) return Aabb::fromCenterExtents(transform().position(), Vec3(0.f));
    return mesh->bounds().transformed(transform().localToWorld());
}

void MeshRenderer::onEnable() {
    if (Renderer* r = gameObject().engine().services().renderer) r->add(*this);
}
void MeshRenderer::onDisable() {
    // Null when no renderer took this object in onEnable, so there is nothing to leave.
    if (renderer_) renderer_->remove(*this);
}

void LineRenderer::reflect(TypeBuilder<LineRenderer>& t) {
    t.field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("loop", &LineRenderer::loop)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("material", &LineRenderer::material);
}

void LineRenderer::onEnable() {
    if (Renderer* r = gameObject().engine().services().renderer) r->add(*this);
}
void LineRenderer::onDisable() {
    if (renderer_) renderer_->remove(*this);
}

}  // namespace nb
