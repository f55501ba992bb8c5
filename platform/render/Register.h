#pragma once

namespace nb {
class ComponentRegistry;
// Camera, Light, MeshRenderer, LineRenderer, SkinnedMeshRenderer, ParticleSystem, SceneSettings, and
// the animation components (registerAnimComponents).
void registerRenderComponents(ComponentRegistry& r);
}  // namespace nb
