#include "pieces/Register.h"

#include "pieces/ConstantSpinner.h"
#include "pieces/GroupSpinner.h"
#include "pieces/GroupedPiece.h"
#include "pieces/Markers.h"
#include "pieces/SideSlider.h"
#include "pieces/SwingingGate.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerPiecesComponents(ComponentRegistry& r) {
    r.add<GroupedPiece>();
    r.add<GroupSpinner>();
    r.add<SideSlider>();
    r.add<SwingingGate>();
    r.add<ConstantSpinner>();
    r.add<VerticalAngleRotator>();
    r.add<FrontObjectMover>();
    r.add<ActivateAndDeactivateObstacle>();
    r.add<SteppedObstacle>();
    r.add<RowRotater>();
}

}  // namespace nb
