/*
 * Ties a component to its object and passes changes of its enabled flag on to the engine.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace nb {

Component::~Component() = default;

void Component::attachTo(GameObject& owner) {
    owner_ = &owner;
    transform_ = &owner.transform();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without an owner, or on a template, only the flag changes.
    if (owner_ && !owner_->isTemplate()) owner_->engine().refreshLiveness(*this);
}

bool Component::isLive() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

}  // namespace nb
