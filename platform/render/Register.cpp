/*
 * Adds the render components to the given registry and then passes that registry on to the
 * animation registration, so a caller makes both groups known with one call and needs no separate
 * animation step.
 */
#include "platform/render/Register.h"

#include "platform/anim/Register.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {

void registerRenderComponents(ComponentRegistry& r) {
    r.add<Camera>();
    r.add<Light>();
    r.add<MeshRenderer>();
    r.add<LineRenderer>();
    r.add<SkinnedMeshRenderer>();
    r.add<ParticleSystem>();
    r.add<SceneSettings>();
    registerAnimComponents(r);
}

}  // namespace nb
