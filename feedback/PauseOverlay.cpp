/*
 * Polls the window focus each update and switches the overlay object on or off to match.
 */
#include "feedback/PauseOverlay.h"

#include "platform/core/AppFocus.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(PauseOverlay)

void PauseOverlay::reflect(TypeBuilder<PauseOverlay>& t) { t.field("overlay", &PauseOverlay::overlay); }

// Settles the overlay's state at once, whatever state it was authored in.
void PauseOverlay::start() { update(); }

void PauseOverlay::update() {
    GameObject& o = *overlay;
    const bool away = !AppFocus::focused();
    // Touches the object only when the focus state has changed.
    if (o.activeSelf() != away) o.setActive(away);
}

}  // namespace nb
