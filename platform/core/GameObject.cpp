/*
 * Builds a scene node around its transform and keeps its cached active state in step with its
 * ancestors. A change of the object's own flag is combined with the parent's state, reported to
 * the engine and passed down to the children.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"

namespace nb {

GameObject::GameObject(Engine& engine, std::string n, bool isTemplate)
    : name(std::move(n)), engine_(&engine), isTemplate_(isTemplate) {
    auto t = makeOwned<Transform>();
    transform_ = t.get();
    t->attachTo(*this);
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_->parent();
    // A root has no parent to switch it off, so it counts as having an active one.
    refreshActiveInHierarchy(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::refreshActiveInHierarchy(bool parentActive) {
    bool now = !isTemplate_ && !destroyed_ && activeSelf_ && parentActive;
    // An unchanged result ends the walk, since children depend on this object only through that
    // value.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        engine_->refreshLiveness(*this);  // awakes what has not been awoken, then enables
    } else {
        engine_->refreshLiveness(*this);
        engine_->onObjectDeactivated(*this);
    }
    for (Transform* c : transform_->children()) c->gameObject().refreshActiveInHierarchy(now);
}

Component* GameObject::attach(Owned<Component> c) {
    Component* raw = c.get();
    raw->attachTo(*this);
    components_.push_back(std::move(c));
    if (activeInHierarchy_) engine_->refreshLiveness(*raw);
    return raw;
}

}  // namespace nb
