#include "prototypes/Register.h"

#include "platform/core/Reflect.h"
#include "prototypes/BouncingBall.h"
#include "prototypes/CirclingBody.h"
#include "prototypes/HammerRunner.h"
#include "prototypes/JumpShaper.h"
#include "prototypes/LaunchArc.h"
#include "prototypes/Markers.h"
#include "prototypes/NumberedBox.h"
#include "prototypes/Opponent.h"
#include "prototypes/ProjectileLauncher.h"
#include "prototypes/RunStarter.h"
#include "prototypes/RunnerPace.h"
#include "prototypes/ShuttlingMarble.h"
#include "prototypes/TapLaunchedBody.h"
#include "prototypes/ThrownFigure.h"
#include "prototypes/VerticalLaunchArc.h"

namespace nb {

void registerPrototypeComponents(ComponentRegistry& r) {
    r.add<HammerRunner>();
    r.add<NumberedBox>();
    r.add<ThrownFigure>();
    r.add<GroundProbe>();
    r.add<BouncingBall>();
    r.add<JumpShaper>();
    r.add<ShuttlingMarble>();
    r.add<TapLaunchedBody>();
    r.add<Opponent>();
    r.add<CirclingBody>();
    r.add<HostageHolder>();
    r.add<LaunchArc>();
    r.add<VerticalLaunchArc>();
    r.add<ProjectileLauncher>();
    r.add<RunStarter>();
    r.add<RunnerPace>();
}

}  // namespace nb
