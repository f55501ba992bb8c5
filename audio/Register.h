#pragma once

namespace nb {
class ComponentRegistry;
// The game's sound manager (the engine's own audio components register elsewhere).
void registerSoundComponents(ComponentRegistry& r);
}  // namespace nb
