#pragma once

namespace nb {
class ComponentRegistry;
// Prototype mechanics: the hammer runner and its boxes, bouncing and jumping bodies, opponents and
// circling bodies, launch arcs and the projectile launcher, the laser shooter with its targets and sound
// pool, the wardrobe and blinking faces, the shaft and tilting-base controls, and their marker classes.
void registerPrototypeComponents(ComponentRegistry& r);
}  // namespace nb
