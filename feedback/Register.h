/*
 * Declares the feedback registration call, for which a forward-declared registry is enough.
 */
#pragma once

namespace nb {
class ComponentRegistry;
void registerFeedbackComponents(ComponentRegistry& r);
}  // namespace nb
