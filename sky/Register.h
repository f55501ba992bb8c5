#pragma once

namespace nb {
class ComponentRegistry;
// The sky dome.
void registerSkyComponents(ComponentRegistry& r);
}  // namespace nb
