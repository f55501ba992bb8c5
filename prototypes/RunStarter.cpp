#include "prototypes/RunStarter.h"

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"

namespace nb {

NB_DEFINE_COMPONENT(RunStarter)

void RunStarter::reflect(TypeBuilder<RunStarter>& t) { t.field("startOnFirstPress", &RunStarter::startOnFirstPress); }

void RunStarter::start() {
    DirectorState& s = GameDirector::state();
    s.pointerHeld = false;
    s.runInProgress = !startOnFirstPress;
}

void RunStarter::update() {
    Input* in = engine().services().input;
    if (!in) return;
    DirectorState& s = GameDirector::state();
    // The press that starts the run is not yet a held screen, as in the director's input step.
    if (in->getMouseButtonDown(0)) {
        if (s.runInProgress) s.pointerHeld = true;
        else s.runInProgress = true;
    }
    if (in->getMouseButtonUp(0) && s.runInProgress) s.pointerHeld = false;
}

void RunStarter::onDestroy() {
    DirectorState& s = GameDirector::state();
    s.runInProgress = false;
    s.pointerHeld = false;
}

}  // namespace nb
