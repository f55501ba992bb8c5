#pragma once

namespace nb {
class ComponentRegistry;
// The player's number ball.
void registerBallComponents(ComponentRegistry& r);
}  // namespace nb
