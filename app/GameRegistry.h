/*
 * Declares one function; a reference parameter needs only the forward declaration.
 */
#pragma once

namespace nb {
class ComponentRegistry;
void registerGameComponents(ComponentRegistry& r);
}  // namespace nb
