#include "ball/Register.h"

#include "ball/KV_PD_PlayerController.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerBallComponents(ComponentRegistry& r) { r.add<KV_PD_PlayerController>(); }

}  // namespace nb
