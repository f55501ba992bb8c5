#include "pieces/Register.h"

#include "pieces/ActivateAndDeactivateObstacle.h"
#include "pieces/EscaObstacleRotator.h"
#include "pieces/FrontObjectMover.h"
#include "pieces/GuardRotator.h"
#include "pieces/GuardScript.h"
#include "pieces/InfiniteRotate.h"
#include "pieces/LeftRightMove.h"
#include "pieces/RowRotater.h"
#include "pieces/Step_Obstacle_1.h"
#include "pieces/VerticalAngleRotator.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerPiecesComponents(ComponentRegistry& r) {
    r.add<GuardScript>();
    r.add<GuardRotator>();
    r.add<LeftRightMove>();
    r.add<EscaObstacleRotator>();
    r.add<InfiniteRotate>();
    r.add<VerticalAngleRotator>();
    r.add<FrontObjectMover>();
    r.add<ActivateAndDeactivateObstacle>();
    r.add<Step_Obstacle_1>();
    r.add<RowRotater>();
}

}  // namespace nb
