#pragma once

namespace nb {

class ComponentRegistry;

// InputAxes.
void registerInputComponents(ComponentRegistry& registry);

}  // namespace nb
