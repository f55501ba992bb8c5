#pragma once
#include <string_view>

#include "platform/core/Handle.h"

namespace nb {

class GameObject;
class Transform;
struct TypeInfo;

// Something attached to a scene object. "Live" means enabled and its object active in the hierarchy;
// components that belong to an engine system (colliders, renderers, sources) register while live.
class Component : public Object {
public:
    ~Component() override;
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return *transform_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isLive() const;
    bool awoken() const { return awoken_; }
    virtual const TypeInfo& typeInfo() const = 0;

    // Lifecycle, called by the engine one at a time on the main thread.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

protected:
    // Set by Behaviour, so event delivery tells behaviours apart without a dynamic_cast per component.
    bool isBehaviour_ = false;

private:
    friend class GameObject;
    friend class Engine;
    void attachTo(GameObject& owner);
    GameObject* owner_ = nullptr;
    // The owner's transform, kept at hand: most behaviours reach it every frame, and going through the
    // object costs a cache line per behaviour and frame.
    Transform* transform_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool liveNotified_ = false;  // onEnable sent, onDisable owed
};

}  // namespace nb
