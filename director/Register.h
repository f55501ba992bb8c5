/*
 * Declares the director's component registration; a forward declaration of ComponentRegistry
 * suffices.
 */
#pragma once

namespace nb {
class ComponentRegistry;
void registerDirectorComponents(ComponentRegistry& r);
}  // namespace nb
