#pragma once

namespace nb {
class ComponentRegistry;
// The follow camera.
void registerCameraComponents(ComponentRegistry& r);
}  // namespace nb
