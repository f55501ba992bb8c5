#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Owned.h"
#include "platform/core/Transform.h"

namespace nb {

class Engine;

// A node of the scene graph: name, tag, layer, active flag, one transform and owned components.
// Templates (content loaded to be instantiated) are GameObjects too, kept outside the scene.
class GameObject final : public Object {
public:
    GameObject(Engine& engine, std::string name, bool isTemplate);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Engine& engine() const { return *engine_; }
    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    bool isTemplate() const { return isTemplate_; }
    bool compareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // It or an ancestor was asked to be destroyed: it goes at the end of this frame.
    bool destroyRequested() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (t->gameObject().destroyQueued_) return true;
        return false;
    }
    void setActive(bool active);

    // The engine's own creation path: the component is awoken/enabled according to the object's state.
    template <class T>
    T* addComponent() {
        T* raw = new T();
        attach(Owned<Component>(raw));
        return raw;
    }
    Component* addComponent(Owned<Component> c) { return attach(static_cast<Owned<Component>&&>(c)); }
    // Room for `extra` more components, for one that code will add in play.
    void reserveComponents(size_t extra) { components_.reserve(components_.size() + extra); }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<Owned<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    Component* attach(Owned<Component> c);
    void refreshActiveInHierarchy(bool parentActive);

    Engine* engine_;
    Transform* transform_ = nullptr;
    std::vector<Owned<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_;
    bool destroyQueued_ = false;
    bool destroyed_ = false;
    size_t sceneIndex_ = size_t(-1);
};

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* c : transform_->children())
        if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
    getComponents<T>(out);
    for (Transform* c : transform_->children()) c->gameObject().getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

}  // namespace nb
