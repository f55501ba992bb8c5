/*
 * Exposes a scene's look to reflection and copies it into the renderer's global settings. The
 * renderer holds its own copies, so the component is not consulted while drawing.
 */
#include "platform/render/RenderSettings.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Renderer.h"

namespace nb {

NB_DEFINE_COMPONENT(SceneSettings)

void SceneSettings::reflect(TypeBuilder<SceneSettings>& t) {
    t.field("ambientColor", &SceneSettings::ambientColor)
        .field("fog", &SceneSettings::fog)
        .field("fogColor", &SceneSettings::fogColor)
        .field("fogStart", &SceneSettings::fogStart)
        .field("fogEnd", &SceneSettings::fogEnd)
        .method("apply", &SceneSettings::apply);
}

void SceneSettings::apply() {
    Renderer* r = gameObject().engine().services().renderer;
    // With no renderer in the engine's services, the call leaves everything unchanged.
    if (!r) return;
    RenderSettings& s = r->settings();
    s.setAmbientColor(ambientColor);
    s.setFog(fog);
    s.setFogColor(fogColor);
    s.setFogRange(fogStart, fogEnd);
}

}  // namespace nb
