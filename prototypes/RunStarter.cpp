#include "prototypes/RunStarter.h"

#include "director/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"

namespace nb {

NB_DEFINE_COMPONENT(RunStarter)

void RunStarter::reflect(TypeBuilder<RunStarter>& t) { t.field("startOnFirstPress", &RunStarter::startOnFirstPress); }

void RunStarter::start() {
    Player::m_IsMouseDown = false;
    Player::m_IS_GAME_PLAYING = !startOnFirstPress;
}

void RunStarter::update() {
    Input* in = engine().services().input;
    if (!in) return;
    // The press that starts the run is not yet a held screen, as in the director's input step.
    if (in->getMouseButtonDown(0)) {
        if (Player::m_IS_GAME_PLAYING) Player::m_IsMouseDown = true;
        else Player::m_IS_GAME_PLAYING = true;
    }
    if (in->getMouseButtonUp(0) && Player::m_IS_GAME_PLAYING) Player::m_IsMouseDown = false;
}

void RunStarter::onDestroy() {
    Player::m_IS_GAME_PLAYING = false;
    Player::m_IsMouseDown = false;
}

}  // namespace nb
