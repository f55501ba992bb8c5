#pragma once

namespace nb {
class ComponentRegistry;
// Animation components (Animator). registerRenderComponents calls it too.
void registerAnimComponents(ComponentRegistry& r);
}  // namespace nb
