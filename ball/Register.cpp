/*
 * Adds the ball component to the caller's registry.
 */
#include "ball/Register.h"

#include "ball/NumberBall.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

// NumberBall declares its component name as "KV_PD_PlayerController".
void registerBallComponents(ComponentRegistry& r) { r.add<NumberBall>(); }

}  // namespace nb
