/*
 * Keeps a scene of objects from creation to destruction and drives it one frame at a time.
 * Creating, cloning and loading lead into the liveness code, which wakes components, queues their
 * first start and then puts started behaviours into the step lists that the frame walks. Handlers
 * called along the way may create, disable or destroy things, so removals from lists in use mostly
 * blank an entry, and a later pass drops it. Exceptions derived from std::exception that handlers
 * throw are counted and reported, and the frame carries on.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <unordered_set>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/services/Log.h"

namespace nb {

struct Engine::Cold {
    struct DeferredTemplate {
        Handle<GameObject> placeholder;
        Owned<TemplateBuilder> build;
    };
    std::vector<DeferredTemplate> deferredTemplates;
    // A deque because a nested destroyNow appends a list while the outer call still holds a
    // reference to its own; appending to a deque leaves references to its elements valid, which a
    // vector would not.
    std::deque<std::vector<GameObject*>> subtreeScratch;  // destroyNow's lists, one per nesting depth
    // Keys made by reportHandlerError. Entries stay for the engine's lifetime, so a repeated error
    // is still counted but not logged again.
    std::unordered_set<uint64_t> reportedErrors;
};

namespace {
// Each thread has its own pointer, so an engine made on one thread is not current on another.
thread_local Engine* g_current = nullptr;
}  // namespace

// Remembers the engine that was current before this one, so engines made in turn on a thread nest
// like a stack.
Engine::Engine() : cold_(makeOwned<Cold>()), previous_(g_current) {
    g_current = this;
    objects_.reserve(1024);
    for (auto& l : stepLists_) l.reserve(1024);
    pendingStart_.reserve(256);
    destroyQueue_.reserve(256);
    invokes_.reserve(64);
    routines_.reserve(64);
    // What play adds to and takes from (pieces set loose, re-parented, destroyed after a delay, routines
    // started) has its room before the first frame.
    roots_.reserve(1024);
    delayedDestroys_.reserve(256);
    componentDestroyQueue_.reserve(64);
    cold_->subtreeScratch.emplace_back().reserve(256);
    RoutineFrames::reserve(8);
}

// Tears the scene down while this engine is still current, so destroy handlers that call
// Engine::current() reach it. The earlier engine comes back only if this one is still on top.
Engine::~Engine() {
    destroyAll();
    if (g_current == this) g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) throw ContentError("no engine is running");
    return *g_current;
}
Engine* Engine::currentOrNull() { return g_current; }

Log& Engine::log() {
    if (services_.log) return *services_.log;
    // Built on first use and shared by all engines that have no log of their own.
    static Log fallback;
    return fallback;
}

void Engine::removeSystem(EngineSystem* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// ---- objects -------------------------------------------------------------------------------------------

void Engine::registerObject(GameObject* o) {
    auto& list = o->isTemplate() ? templateObjects_ : objects_;
    // Records the object's slot in whichever list owns it. destroyNow finds the object by this
    // index without a search, so the index must be updated whenever an object moves within its
    // list.
    o->sceneIndex_ = list.size();
    list.emplace_back(o);
}

// Makes a scene object, owned by objects_. A template parent is ignored and the object becomes a
// root, so scene objects never hang below templates here. The returned pointer is not an owning
// one.
GameObject* Engine::createObject(std::string name, Transform* parent) {
    auto* o = new GameObject(*this, std::move(name), false);
    registerObject(o);
    if (parent && !parent->gameObject().isTemplate()) {
        o->transform_->parent_ = parent;
        parent->children_.push_back(o->transform_);
        o->activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    } else {
        roots_.push_back(o);
        o->activeInHierarchy_ = true;
    }
    return o;
}

// Unlike createObject, this adds nothing to roots_ when there is no parent: templates are
// reachable only through templateObjects_ and their own hierarchy.
GameObject* Engine::createTemplateObject(std::string name, Transform* parent) {
    auto* o = new GameObject(*this, std::move(name), true);
    registerObject(o);
    if (parent) {
        o->transform_->parent_ = parent;
        parent->children_.push_back(o->transform_);
    }
    return o;
}

void Engine::detachRoot(GameObject& o) {
    if (o.isTemplate()) return;
    // From the back: the roots destroyed most are the newest (a level's pieces, effects), and tearing
    // down the scene goes from the last root to the first; a search from the front made that quadratic.
    auto it = std::find(roots_.rbegin(), roots_.rend(), &o);
    // Turns the reverse iterator into the forward one for the same element, as base() alone points
    // one past it. With three roots and a match on the last, next(it).base() is begin() + 2.
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}
void Engine::attachRoot(GameObject& o) {
    if (!o.isTemplate()) roots_.push_back(&o);
}
int Engine::rootIndex(const GameObject& o) const {
    // Gives -1 for an object that is not a root, such as a child or a template.
    auto it = std::find(roots_.begin(), roots_.end(), &o);
    return it == roots_.end() ? -1 : int(it - roots_.begin());
}
void Engine::setRootIndex(GameObject& o, int index) {
    // Detaching first makes the clamp count only the other roots. With four roots and index 9,
    // three remain, the index becomes 3 and the object goes last.
    detachRoot(o);
    index = std::clamp(index, 0, int(roots_.size()));
    roots_.insert(roots_.begin() + index, &o);
}

GameObject* Engine::find(std::string_view name) const {
    // The first match in objects_ wins. Destruction moves the last object into the freed slot, so
    // with duplicate names the winner need not be the oldest.
    for (auto& o : objects_)
        if (o->activeInHierarchy() && o->name == name) return o.get();
    return nullptr;
}
GameObject* Engine::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && o->tag == tag) return o.get();
    return nullptr;
}
void Engine::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
}

// ---- instantiation ---------------------------------------------------------------------------------------

struct CloneState {
    // Maps each source object, transform and component to its copy, so that cloneFields can
    // redirect references that point inside the hierarchy.
    CloneContext map;
    std::vector<std::pair<Component*, const Component*>> pairs;
};

// First half of cloning: builds objects and components, fills the map and notes the component
// pairs, but copies no component fields. Callers run cloneFields after the whole tree exists,
// because a field may refer to an object that is cloned later. A clone without a parent is not
// added to roots_ here; that is left to the caller.
GameObject* Engine::cloneHierarchy(const GameObject& src, Transform* parent, CloneState& st, bool asTemplate) {
    auto* o = new GameObject(*this, src.name, asTemplate);
    registerObject(o);
    o->tag = src.tag;
    o->layer = src.layer;
    o->activeSelf_ = src.activeSelf_;
    o->activeInHierarchy_ = false;  // woken once the whole clone exists and its fields are set
    o->transform_->localPos_ = src.transform_->localPos_;
    o->transform_->localRot_ = src.transform_->localRot_;
    o->transform_->localScale_ = src.transform_->localScale_;
    if (parent) {
        o->transform_->parent_ = parent;
        parent->children_.push_back(o->transform_);
    }
    st.map.add(&src, o);
    st.map.add(src.transform_, o->transform_);
    // Slot 0 is passed over, as in the liveness and destruction loops; the transform's values were
    // copied by hand above.
    for (size_t i = 1; i < src.components_.size(); ++i) {
        const Component& sc = *src.components_[i];
        const TypeInfo& ti = sc.typeInfo();
        if (!ti.create) throw ContentError("component type " + ti.name + " cannot be instantiated");
        Owned<Component> c(ti.create());
        c->attachTo(*o);
        // Set directly on the field, so no liveness change is triggered on a half-built clone.
        c->enabled_ = sc.enabled_;
        st.map.add(&sc, c.get());
        st.pairs.emplace_back(c.get(), &sc);
        o->components_.push_back(std::move(c));
    }
    for (Transform* child : src.transform_->children_)
        cloneHierarchy(child->gameObject(), o->transform_, st, asTemplate);
    return o;
}

// Runs both halves of cloning but never refreshes activity, so no component of the copy wakes. It
// is not entered in roots_ either, even without a parent.
GameObject* Engine::cloneAsTemplate(const GameObject& original, Transform* parent) {
    CloneState st;
    GameObject* root = cloneHierarchy(original, parent, st, true);
    for (auto& [dst, src] : st.pairs) cloneFields(*dst, *src, st.map);
    return root;
}

// Wakes a parent's components before its children's. An inactive object ends the walk, since
// nothing below it can be active. The child count is read again on each pass because an awake may
// add children.
void Engine::wakeHierarchy(GameObject& o) {
    if (!o.activeInHierarchy_) return;
    refreshLiveness(o);
    for (size_t i = 0; i < o.transform_->children_.size(); ++i) wakeHierarchy(o.transform_->children_[i]->gameObject());
}

void Engine::endLoading() {
    // Loads may nest: with a count of 2 this call only lowers it to 1, and the call that reaches 0
    // wakes the scene. While the count is above zero, refreshLiveness does nothing.
    if (loading_ > 0 && --loading_ > 0) return;
    // Walks a copy, since an awake that creates a root object grows roots_ and would invalidate
    // iterators into it.
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) wakeHierarchy(*r);
}

void Engine::deferTemplate(GameObject& placeholder, Owned<TemplateBuilder> build) {
    cold_->deferredTemplates.push_back({&placeholder, std::move(build)});
}

void Engine::dropDeferredTemplates() { cold_->deferredTemplates.clear(); }

bool Engine::templateDeferred(const GameObject& placeholder) const {
    for (auto& d : cold_->deferredTemplates)
        if (d.placeholder.get() == &placeholder) return true;
    return false;
}

// Takes the entry out of the waiting list before running the build, so an instantiate of the same
// placeholder from inside the build does not start it again. The index is not used after the
// build, which may itself change the list.
bool Engine::buildDeferredTemplate(const GameObject& placeholder) {
    for (size_t i = 0; i < cold_->deferredTemplates.size(); ++i) {
        if (cold_->deferredTemplates[i].placeholder.get() != &placeholder) continue;
        Owned<TemplateBuilder> build = std::move(cold_->deferredTemplates[i].build);
        cold_->deferredTemplates.erase(cold_->deferredTemplates.begin() + long(i));
        try {
            build->build(const_cast<GameObject&>(placeholder));
        } catch (const std::exception& e) {
            // A failed build goes back to the end of the list and the exception continues to the
            // caller, so the next instantiate tries again.
            cold_->deferredTemplates.push_back({const_cast<GameObject*>(&placeholder), std::move(build)});
            // Only the first message is kept; later failures do not overwrite it.
            if (lateContentError_.empty()) lateContentError_ = e.what();
            throw;
        } catch (...) {
            cold_->deferredTemplates.push_back({const_cast<GameObject*>(&placeholder), std::move(build)});
            throw;
        }
        return true;
    }
    return false;
}

// Builds a waiting template first, since cloning an unbuilt placeholder would copy an empty
// object. Then the order is structure, root entry, placement, fields and, last, activation, so an
// awake sees a finished clone. A template parent counts as no parent.
GameObject* Engine::instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    if (!cold_->deferredTemplates.empty()) buildDeferredTemplate(original);
    CloneState st;
    Transform* p = parent && !parent->gameObject().isTemplate() ? parent : nullptr;
    GameObject* root = cloneHierarchy(original, p, st);
    if (!p) roots_.push_back(root);
    // cloneHierarchy copied the local values, which would now be read relative to the new parent.
    // Setting the original's world position and rotation keeps the clone where the original is.
    if (worldPositionStays && p) {
        root->transform_->dirty_ = true;
        Vec3 wp = original.transform().position();
        Quat wr = original.transform().rotation();
        root->transform_->setPositionAndRotation(wp, wr);
    }
    for (auto& [dst, src] : st.pairs) cloneFields(*dst, *src, st.map);
    root->transform_->dirty_ = false;
    root->transform_->markDirty();
    root->refreshActiveInHierarchy(p ? p->gameObject().activeInHierarchy() : true);
    return root;
}

GameObject* Engine::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    if (!cold_->deferredTemplates.empty()) buildDeferredTemplate(original);
    CloneState st;
    Transform* p = parent && !parent->gameObject().isTemplate() ? parent : nullptr;
    GameObject* root = cloneHierarchy(original, p, st);
    if (!p) roots_.push_back(root);
    root->transform_->setPositionAndRotation(position, rotation);
    for (auto& [dst, src] : st.pairs) cloneFields(*dst, *src, st.map);
    // A clone without a parent has nothing above it to be inactive, so it is refreshed as if under
    // an active parent.
    root->refreshActiveInHierarchy(p ? p->gameObject().activeInHierarchy() : true);
    return root;
}

// ---- liveness --------------------------------------------------------------------------------------------

void Engine::refreshLiveness(GameObject& o) {
    // Goes by index and reads the size again on each pass, because an awake or onEnable may add
    // components to this object.
    for (size_t i = 1; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        refreshLiveness(*c);
    }
}

// Brings a component's state in line with its object and calls only the handlers that the
// difference needs, so repeated calls are harmless. Awake depends on the object being active, not
// on enabled_: a disabled component on an active object is awoken but gets no onEnable until it is
// enabled.
void Engine::refreshLiveness(Component& c) {
    GameObject& o = *c.owner_;
    if (o.isTemplate_ || o.destroyed_ || loading_ > 0) return;
    if (o.activeInHierarchy_ && !c.awoken_) {
        // Set before the call, so a refresh triggered from inside awake does not run awake a
        // second time.
        c.awoken_ = true;
        guarded("awake", c, [&] { c.awake(); });
    }
    // Worked out after awake, which may have disabled the component or deactivated its object.
    bool live = c.enabled_ && o.activeInHierarchy_ && !o.destroyed_;
    if (live != c.liveNotified_) setLive(c, live);
}

void Engine::setLive(Component& c, bool live) {
    // Recorded before the handlers run, so a nested refresh compares against the new state and
    // does not repeat the same notification.
    c.liveNotified_ = live;
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (live) {
        guarded("onEnable", c, [&] { c.onEnable(); });
        if (!c.liveNotified_) return;  // disabled again inside onEnable
        if (b) {
            // A behaviour enters the step lists only after its start has run. On its first enable
            // it waits in pendingStart_, and startPending adds it to the lists; on later enables
            // it joins them directly.
            if (!b->started_) {
                if (!b->startQueued_) {
                    b->startQueued_ = true;
                    pendingStart_.push_back(b);
                }
            } else {
                addToLists(*b);
            }
        }
    } else {
        // Leaves the lists before onDisable runs, so a step that is being walked will not reach it
        // any more.
        if (b) removeFromLists(*b);
        guarded("onDisable", c, [&] { c.onDisable(); });
    }
}

namespace {
// The hook each step list runs, by StepList.
constexpr uint32_t kListHooks[3] = {Behaviour::kUpdate, Behaviour::kFixedUpdate, Behaviour::kLateUpdate};
}  // namespace

void Engine::addToLists(Behaviour& b) {
    for (int l = 0; l < kStepListCount; ++l) {
        // An index of 0 or more means the behaviour is already in that list. This makes a second
        // call harmless, for instance when start disables and enables its own behaviour and
        // startPending then adds it too.
        if (b.listIndex_[l] >= 0 || !b.wants(Behaviour::Hook(kListHooks[l]))) continue;
        b.listIndex_[l] = int32_t(stepLists_[l].size());
        stepLists_[l].push_back(&b);
    }
}

void Engine::removeFromLists(Behaviour& b) {
    for (int l = 0; l < kStepListCount; ++l) {
        if (b.listIndex_[l] < 0) continue;
        // Blanks the slot instead of erasing it, because runStep may be walking this list by index
        // and erasing would shift the rest under it. compactLists closes the gaps later.
        stepLists_[l][size_t(b.listIndex_[l])] = nullptr;
        b.listIndex_[l] = -1;
        listsDirty_ = true;
    }
}

// Squeezes out blank slots, keeps the order and renumbers listIndex_. For [A, null, B], B moves to
// slot 1 and the size becomes 2. Must not run while runStep walks a list, as slots move.
void Engine::compactLists() {
    if (!listsDirty_) return;
    for (int l = 0; l < kStepListCount; ++l) {
        auto& list = stepLists_[l];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (Behaviour* b = list[r]) {
                b->listIndex_[l] = int32_t(w);
                list[w++] = b;
            }
        }
        list.resize(w);
    }
    listsDirty_ = false;
}

void Engine::onObjectDeactivated(GameObject& o) {
    // Timed routines end with their object's deactivation.
    for (auto& r : routines_) {
        Behaviour* b = r.owner.get();
        if (r.handle && b && &b->gameObject() == &o) {
            // A routine that deactivates its own object is still running: end it once it yields.
            if (r.handle == running_) stopRunning_ = true;
            else r.handle.destroy();
            // The emptied entry stays in routines_ until runRoutines erases it, so loops over the
            // vector are not disturbed.
            r.handle = {};
        }
    }
}

// ---- destruction -----------------------------------------------------------------------------------------

void Engine::destroy(GameObject* o, float delay) {
    if (!o || o->destroyed_) return;
    if (o->isTemplate()) {
        log().warn("refusing to destroy template \"" + o->name + "\"");
        return;
    }
    if (delay <= 0.f) {
        // The flag keeps an object from being queued twice, however often it is asked for.
        if (!o->destroyQueued_) {
            o->destroyQueued_ = true;
            destroyQueue_.push_back(o);
        }
        return;
    }
    // A request at time 10 with delay 5 is due at 15; another at time 11 with delay 2 is due at
    // 13, so the single entry moves to 13.
    double due = time_.time() + delay;
    for (auto& d : delayedDestroys_)
        if (d.target.get() == o) {
            d.due = std::min(d.due, due);  // a later request never postpones the earliest
            return;
        }
    delayedDestroys_.push_back({o, due});
}

void Engine::destroy(Component* c, float delay) {
    if (!c) return;
    // A transform cannot be removed alone; the request is passed to its whole object.
    if (dynamic_cast<Transform*>(c)) {
        destroy(&c->gameObject(), delay);
        return;
    }
    if (delay <= 0.f) {
        // Duplicates are allowed here. The queue holds handles, and flushDestroyQueue passes over
        // one whose component is already gone.
        componentDestroyQueue_.push_back(c);
        return;
    }
    double due = time_.time() + delay;
    for (auto& d : delayedDestroys_)
        if (d.target.get() == c) {
            d.due = std::min(d.due, due);
            return;
        }
    delayedDestroys_.push_back({c, due});
}

void Engine::destroyImmediate(GameObject* o) {
    // An object stays allocated but marked while its destroy handlers run; the check stops one of
    // them from starting the same destruction again.
    if (o && !o->destroyed_) destroyNow(o);
}
void Engine::destroyImmediate(Component* c) {
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) destroyImmediate(&c->gameObject());
    else destroyComponentNow(c);
}

// Moves due targets to the end-of-frame queues, which frame() flushes later in the same frame. A
// target that died meanwhile is just dropped.
void Engine::runDelayedDestroys() {
    const double now = time_.time();
    for (size_t i = 0; i < delayedDestroys_.size();) {
        Object* t = delayedDestroys_[i].target.get();
        if (!t) {
            delayedDestroys_[i] = delayedDestroys_.back();
            delayedDestroys_.pop_back();
            continue;
        }
        if (delayedDestroys_[i].due <= now) {
            if (auto* go = dynamic_cast<GameObject*>(t)) destroy(go);
            else if (auto* c = dynamic_cast<Component*>(t)) destroy(c);
            // The last entry fills the gap and the index stays put, so that entry is looked at
            // next. With A, B, C and A due, C moves to slot 0 and is checked on the next pass.
            delayedDestroys_[i] = delayedDestroys_.back();
            delayedDestroys_.pop_back();
            continue;
        }
        ++i;
    }
}

void Engine::flushDestroyQueue() {
    // Handlers run during destruction may ask for more; keep going until nothing is left.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        if (!componentDestroyQueue_.empty()) {
            // Works on a moved-out batch, so a component queued by a handler lands in the member
            // queue and not in the vector being walked.
            auto comps = std::move(componentDestroyQueue_);
            componentDestroyQueue_.clear();
            for (auto& h : comps)
                if (Component* c = h.get()) destroyComponentNow(c);
        }
        if (!destroyQueue_.empty()) {
            std::vector<Handle<GameObject>> batch;
            batch.swap(destroyQueue_);
            for (auto& h : batch)
                if (GameObject* o = h.get()) destroyNow(o);
            if (destroyQueue_.capacity() < batch.capacity()) destroyQueue_.swap(batch), destroyQueue_.clear();
        }
    }
}

namespace {
// Lists a parent before its descendants; destroyNow relies on this when it walks the list
// backwards to free children first.
void collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) collectSubtree(c->gameObject(), out);
}
}  // namespace

void Engine::destroyNow(GameObject* root) {
    // A list per nesting depth (a destroy handler may destroy at once), kept for the next destroy: a
    // piece removed in play costs no allocation.
    if (destroyDepth_ == cold_->subtreeScratch.size()) cold_->subtreeScratch.emplace_back();
    std::vector<GameObject*>& all = cold_->subtreeScratch[destroyDepth_];
    // Lowers the depth again on every way out, including an exception. The outer call uses list 0
    // and raises the depth to 1, so a destroy from one of its handlers uses list 1 and leaves list
    // 0 intact.
    struct Depth {
        size_t& depth;
        ~Depth() { --depth; }
    } depth{++destroyDepth_};
    all.clear();
    collectSubtree(*root, all);
    // Marks the whole subtree first, so a handler that asks for the destruction of one of these
    // objects does not queue it again.
    for (GameObject* o : all) o->destroyQueued_ = true;
    // Disable first (systems let go of their parts), then the destroy handlers, then free.
    for (GameObject* o : all) {
        // Kept because the flag is cleared next, while only an object that was active needs its
        // routines ended.
        bool wasActive = o->activeInHierarchy_;
        o->destroyed_ = true;
        o->activeInHierarchy_ = false;
        for (size_t i = 1; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.liveNotified_) setLive(c, false);
        }
        if (wasActive) onObjectDeactivated(*o);
    }
    // A separate pass, so everything in the subtree has been disabled before the first onDestroy
    // runs. Components that never awoke get no onDestroy, but the systems are told about them all
    // the same.
    for (GameObject* o : all)
        for (size_t i = 1; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (auto* b = dynamic_cast<Behaviour*>(&c)) stopAllRoutines(*b);
            if (c.awoken_) guarded("onDestroy", c, [&] { c.onDestroy(); });
            for (EngineSystem* s : systems_) s->onComponentDestroyed(c);
        }
    // The root is unlinked only after the handlers, which can therefore still see its parent.
    Transform& t = root->transform();
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
        t.parent_ = nullptr;
    } else {
        detachRoot(*root);
    }
    // Free children before parents; objects_ is unordered, so swap-remove.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* o = *it;
        auto& list = o->isTemplate() ? templateObjects_ : objects_;
        size_t idx = o->sceneIndex_;
        Owned<GameObject> owned = std::move(list[idx]);
        // Fills the gap with the last object and corrects its index. With five objects and index
        // 1, object 4 moves to slot 1. When the object is itself last there is nothing to move.
        if (idx != list.size() - 1) {
            list[idx] = std::move(list.back());
            list[idx]->sceneIndex_ = idx;
        }
        list.pop_back();
        // The children were freed in earlier passes, so these pointers are stale and are dropped
        // before the object's own destructor runs.
        owned->transform_->children_.clear();
    }
}

// Same order as destroyNow for a single component: disable, stop routines, onDestroy, tell the
// systems, then free it by erasing its owning entry. The pointer is dead afterwards.
void Engine::destroyComponentNow(Component* c) {
    GameObject& o = *c->owner_;
    if (c->liveNotified_) setLive(*c, false);
    if (auto* b = dynamic_cast<Behaviour*>(c)) stopAllRoutines(*b);
    if (c->awoken_) guarded("onDestroy", *c, [&] { c->onDestroy(); });
    for (EngineSystem* s : systems_) s->onComponentDestroyed(*c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [c](auto& p) { return p.get() == c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void Engine::destroyAll() {
    // Dropped first, so an instantiate from a destroy handler does not set off a waiting build
    // during teardown.
    cold_->deferredTemplates.clear();
    while (!roots_.empty()) destroyNow(roots_.back());
    // Templates (and anything left) go last, without handlers: they never woke.
    objects_.clear();
    templateObjects_.clear();
    for (auto& l : stepLists_) l.clear();
    pendingStart_.clear();
    // Coroutine frames are not freed by clearing the vector, so those still held are destroyed by
    // hand.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    invokes_.clear();
    delayedDestroys_.clear();
}

// ---- delayed calls ---------------------------------------------------------------------------------------

void Engine::invoke(Behaviour& b, std::string_view method, float delay, float repeatRate) {
    // The name is resolved once, at the request, so a wrong one fails here and not when the call
    // is due. A negative delay counts as 0, and a repeatRate of 0 or less means a single call.
    const MethodInfo* m = b.typeInfo().method(method);
    if (!m) throw ContentError(b.typeInfo().name + " has no callable method \"" + std::string(method) + "\"");
    invokes_.push_back({&b, m, time_.time() + std::max(0.f, delay), repeatRate, invokeSeq_++});
}

void Engine::cancelInvoke(Behaviour& b, std::string_view method) {
    // Only empties the target, since this may be called from a method that runInvokes is running;
    // that function erases the dead entries at its end.
    for (auto& i : invokes_)
        if (i.target.get() == &b && (method.empty() || i.method->name == method)) i.target.reset();
}

bool Engine::isInvoking(const Behaviour& b, std::string_view method) const {
    for (auto& i : invokes_)
        if (i.target.get() == &b && (method.empty() || i.method->name == method)) return true;
    return false;
}

void Engine::runInvokes() {
    const double now = time_.time();
    // Due calls run in the order of their due time, then of their request.
    for (;;) {
        size_t best = invokes_.size();
        for (size_t i = 0; i < invokes_.size(); ++i) {
            const Invoke& c = invokes_[i];
            if (c.due > now || !c.target) continue;
            if (best == invokes_.size() || c.due < invokes_[best].due ||
                (c.due == invokes_[best].due && c.seq < invokes_[best].seq))
                best = i;
        }
        if (best == invokes_.size()) break;
        // A copy, because the called method may itself call invoke and make the vector reallocate.
        Invoke call = invokes_[best];
        // The entry is updated before the call, so a method that cancels its own repeat is obeyed.
        // The next time counts from the due time, not from now, which avoids drift: due 2.0 with
        // repeat 0.5 gives 2.5 even if the frame is at 2.1.
        if (call.repeat > 0.f) {
            invokes_[best].due += call.repeat;
            invokes_[best].seq = invokeSeq_++;
        } else {
            invokes_[best].target.reset();
        }
        if (Behaviour* b = call.target.get()) guarded(call.method->name.c_str(), *b, [&] { call.method->call(*b); });
        if (call.repeat > 0.f && invokes_[best].due <= now) break;  // a repeat faster than the frame waits a frame
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& i) { return !i.target; }),
                   invokes_.end());
}

// ---- timed routines --------------------------------------------------------------------------------------

uint32_t Engine::startRoutine(Behaviour& b, Routine r) {
    // Ids start at 1, so 0 tells the caller that nothing was started.
    if (!r.valid()) return 0;
    if (!b.gameObject().activeInHierarchy()) return 0;  // routines need a live object
    uint32_t id = nextRoutineId_++;
    // From here the engine owns the coroutine frame and must destroy it exactly once.
    Routine::Handle h = r.release();
    // Entered before the first step, so a stop or deactivation during that step finds the routine.
    // The stored frame number keeps runRoutines from stepping it again in this frame.
    routines_.push_back({&b, h, id, time_.frameCount_});
    // The first step runs at once; it may stop or deactivate its own routine, or start others.
    Routine::Handle outer = std::exchange(running_, h);
    bool outerStop = std::exchange(stopRunning_, false);
    // Stays true if the step throws, so a failed routine is treated as finished.
    bool done = true;
    try {
        done = stepRoutine(h);
    } catch (const std::exception& e) {
        reportHandlerError("routine", b, e);
    }
    bool stopped = stopRunning_;
    running_ = outer;
    stopRunning_ = outerStop;
    if (stopped || done) {
        h.destroy();
        // Looked up by id because the step may have started other routines and moved the entries.
        for (auto& r : routines_)
            if (r.id == id) r.handle = {};
    }
    return id;
}

void Engine::stopRoutine(Behaviour& b, uint32_t id) {
    for (auto& r : routines_)
        if (r.id == id && r.owner.get() == &b && r.handle) {
            // A coroutine cannot be freed while it is executing; the flag leaves that to the code
            // that stepped it.
            if (r.handle == running_) stopRunning_ = true;
            else r.handle.destroy();
            r.handle = {};
        }
}

void Engine::stopAllRoutines(Behaviour& b) {
    for (auto& r : routines_)
        if (r.owner.get() == &b && r.handle) {
            if (r.handle == running_) stopRunning_ = true;
            else r.handle.destroy();
            r.handle = {};
        }
}

void Engine::runRoutines() {
    const double now = time_.time();
    const double realNow = time_.realtimeSinceStartup();
    // Routines started during this walk lie beyond n and are left alone; startRoutine has already
    // given them their first step.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // Entries are copied out or reached by index, since a step may start a routine and
        // reallocate the vector.
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        Behaviour* b = routines_[i].owner.get();
        if (!b || !b->gameObject().activeInHierarchy()) {
            h.destroy();
            routines_[i].handle = {};
            continue;
        }
        if (routines_[i].lastFrame == time_.frameCount_ || !routineReady(h, now, realNow)) continue;
        routines_[i].lastFrame = time_.frameCount_;
        running_ = h;
        stopRunning_ = false;
        bool done = true;
        try {
            done = stepRoutine(h);
        } catch (const std::exception& e) {
            reportHandlerError("routine", *b, e);
        }
        running_ = {};
        if (stopRunning_ || done) {
            h.destroy();
            for (auto& r : routines_)
                if (r.handle == h) r.handle = {};
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

// ---- errors ----------------------------------------------------------------------------------------------

void Engine::reportHandlerError(const char* handler, const Object& where, const std::exception& e) {
    // The count and the listener take in each error; only the log is limited to the first for a
    // given key.
    ++contentErrors_;
    if (contentErrorListener_) contentErrorListener_(contentErrorContext_, handler, where, e);
    // The handler's hash is shifted up and combined with the object's slot, so for one handler two
    // different slots always give different keys.
    uint64_t key = (uint64_t(std::hash<std::string_view>{}(handler)) << 20) ^ where.slot();
    if (!cold_->reportedErrors.insert(key).second) return;
    std::string who;
    if (auto* c = dynamic_cast<const Component*>(&where))
        who = c->typeInfo().name + " on \"" + c->gameObject().name + "\"";
    else if (auto* o = dynamic_cast<const GameObject*>(&where)) who = "\"" + o->name + "\"";
    log().error("content error in " + std::string(handler) + " of " + who + ": " + e.what());
}

// ---- the frame -------------------------------------------------------------------------------------------

void Engine::startPending() {
    // A start may create more behaviours, whose starts then run in the next round of the same
    // call. The limit of 16 bounds a chain that keeps creating; what is left waits for the next
    // call.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        std::vector<Handle<Behaviour>> batch;
        batch.swap(pendingStart_);
        for (auto& h : batch) {
            Behaviour* b = h.get();
            if (!b) continue;
            // Cleared even if the start is skipped below, otherwise setLive would never queue this
            // behaviour again.
            b->startQueued_ = false;
            if (b->started_ || !b->liveNotified_) continue;  // will be queued again when it is enabled
            b->started_ = true;
            guarded("start", *b, [&] { b->start(); });
            // Checked again because start may have disabled the behaviour.
            if (b->liveNotified_) addToLists(*b);
        }
        // The buffers are exchanged only when nothing was queued meanwhile; otherwise the new
        // entries would be lost with batch.
        if (pendingStart_.empty()) {
            batch.clear();
            pendingStart_.swap(batch);  // keep the capacity
        }
    }
}

template <Engine::StepList List>
void Engine::runStep() {
    auto& list = stepLists_[List];
    const size_t n = list.size();  // behaviours that join during the step wait for the next one
    for (size_t i = 0; i < n; ++i) {
        // Read through the index on each pass, since a handler may enable another behaviour and
        // make the list reallocate.
        Behaviour* b = list[i];
        if (!b) continue;
        if constexpr (List == kFrameStep) guarded("update", *b, [b] { b->update(); });
        else if constexpr (List == kPhysicsStep) guarded("fixedUpdate", *b, [b] { b->fixedUpdate(); });
        else guarded("lateUpdate", *b, [b] { b->lateUpdate(); });
        // The slot is compared first: if the handler removed or destroyed its behaviour the slot
        // is null, and b is then not touched.
        if (list[i] == b && !b->wants(Behaviour::Hook(kListHooks[List]))) {
            list[i] = nullptr;
            b->listIndex_[List] = -1;
            listsDirty_ = true;
        }
    }
}

void Engine::runFixedSteps() {
    time_.accumulator_ += time_.deltaTime_;
    const double step = time_.fixedDeltaTime_;
    while (time_.accumulator_ + 1e-9 >= step) {
        time_.accumulator_ -= step;
        time_.inFixedStep_ = true;
        time_.fixedTime_ += step;
        runStep<kPhysicsStep>();
        for (EngineSystem* s : systems_) s->physicsStep(float(step));
        time_.inFixedStep_ = false;
    }
}

void Engine::frame(double unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = float(unscaledDelta);
    // The clamp keeps a stall from turning into a burst of physics steps.
    const double clamped = std::min<double>(unscaledDelta, time_.maximumDeltaTime_);
    // Only scaled time is clamped. With a maximum of 0.1, a scale of 0.5 and a stall of 0.5
    // seconds, deltaTime_ is 0.05 while the unscaled and real times advance by 0.5.
    time_.deltaTime_ = float(clamped * time_.timeScale_);
    time_.time_ += time_.deltaTime_;
    time_.unscaledTime_ += unscaledDelta;
    time_.realtime_ += unscaledDelta;

    for (EngineSystem* s : systems_) s->beginFrame();
    runFixedSteps();
    for (EngineSystem* s : systems_) s->afterPhysics();
    // Runs before the frame step, so a behaviour waiting here gets start and its first update in
    // the same frame. The physics steps are already over, so its first fixedUpdate comes in a
    // later frame at the earliest.
    startPending();
    runStep<kFrameStep>();
    runRoutines();
    runInvokes();
    runDelayedDestroys();
    runStep<kAfterFrameStep>();
    flushDestroyQueue();
    // Placed after the last walk and after destruction, so it also closes the gaps left by
    // destroyed behaviours.
    compactLists();
    for (EngineSystem* s : systems_) s->render();
    for (EngineSystem* s : systems_) s->endFrame();
}

}  // namespace nb
