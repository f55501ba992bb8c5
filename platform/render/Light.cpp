/*
 * Ties a light's enabled state to the renderer: onEnable() adds it to the renderer service if the
 * engine has one, and onDisable() does nothing while renderer_ is null.
 */
#include "platform/render/Light.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Renderer.h"

namespace nb {

NB_DEFINE_COMPONENT(Light)

void Light::reflect(TypeBuilder<Light>& t) {
    t.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity);
}

Vec3 Light::direction() const { return transform().forward(); }

void Light::onEnable() {
    if (Renderer* r = gameObject().engine().services().renderer) r->add(*this);
}
void Light::onDisable() {
    if (renderer_) renderer_->remove(*this);
}

}  // namespace nb
