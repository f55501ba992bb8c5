#pragma once

namespace nb {
class ComponentRegistry;
// Registers AudioSource.
void registerAudioComponents(ComponentRegistry& r);
}  // namespace nb
