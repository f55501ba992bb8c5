#pragma once

namespace nb {
class ComponentRegistry;
// Prototype mechanics: the hammer runner and its boxes, bouncing and jumping bodies, opponents and
// circling bodies, launch arcs and the projectile launcher, and their marker classes.
void registerPrototypeComponents(ComponentRegistry& r);
}  // namespace nb
