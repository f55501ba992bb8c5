/*
 * Enters the follow camera and the free-flying camera rig in the component registry the caller
 * passes in.
 */
#include "camera/Register.h"

#include "camera/CameraFollow.h"
#include "camera/FreeMoveCamera.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerCameraComponents(ComponentRegistry& r) {
    r.add<CameraFollow>();
    r.add<FreeMoveCamera>();
}

}  // namespace nb
