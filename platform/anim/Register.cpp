/*
 * Makes Animator known to the component registry that the caller passes in.
 */
#include "platform/anim/Register.h"

#include "platform/anim/Animator.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerAnimComponents(ComponentRegistry& r) { r.add<Animator>(); }

}  // namespace nb
