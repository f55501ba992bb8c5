#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// An obstacle marker that level content may carry; it moves nothing by itself.
class VerticalAngleRotator : public Behaviour {
    NB_COMPONENT(VerticalAngleRotator)
};

}  // namespace nb
