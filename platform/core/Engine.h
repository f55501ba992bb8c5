#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Owned.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace nb {

class Log;
class Settings;
class Analytics;
class Random;
class LocalClock;
class Input;
class Physics;
class Renderer;
class AudioSystem;
class UiSystem;
class ContentLoader;
class FileContext;
class ContactReports;
struct MethodInfo;
struct EngineTestAccess;

// What fills a template that is built when first instantiated (Engine::deferTemplate).
class TemplateBuilder {
public:
    virtual ~TemplateBuilder() = default;
    virtual void build(GameObject& into) = 0;
};

// The services behaviours reach. Set up by the application; each may be absent in a small test.
struct Services {
    Log* log = nullptr;
    Settings* settings = nullptr;
    Analytics* analytics = nullptr;
    Random* random = nullptr;
    LocalClock* clock = nullptr;
    Input* input = nullptr;
    Physics* physics = nullptr;
    Renderer* renderer = nullptr;
    AudioSystem* audio = nullptr;
    UiSystem* ui = nullptr;
};

// Owns the scene, the templates, time, delayed calls and timed routines, and runs the frame:
// input -> physics steps -> pointer events -> start -> frame steps -> routines and delayed calls ->
// after-frame steps -> end-of-frame destruction -> render -> settings flush. The steps that belong to a
// service (input, physics, pointer events, render, flush) are its systems' hooks, run in the order the
// systems were added.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine behaviours run in. One at a time per process (tests make them in turn).
    static Engine& current();
    static Engine* currentOrNull();

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Services& services() { return services_; }
    Log& log();  // a process-wide fallback log when none is set
    // Systems take part in the frame in the order they are added (see EngineSystem).
    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    void addSystems(std::initializer_list<EngineSystem*> inFrameOrder) {
        systems_.insert(systems_.end(), inFrameOrder.begin(), inFrameOrder.end());
    }
    void removeSystem(EngineSystem* s);

    // ---- objects -------------------------------------------------------------------------------------
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    GameObject* createTemplateObject(std::string name, Transform* parent = nullptr);
    // Clones a hierarchy (scene object or template). References inside point inside the clone.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    template <class T>
    T* instantiate(const T& originalComponent, Transform* parent = nullptr) {
        GameObject* clone = instantiate(originalComponent.gameObject(), parent);
        return clone->template getComponent<T>();
    }

    // A template whose objects are made when it is first instantiated: `build` fills `placeholder` (an
    // empty template object) in place, so handles to it stay good. A build that throws leaves it waiting.
    void deferTemplate(GameObject& placeholder, Owned<TemplateBuilder> build);
    template <class F>
    void deferTemplate(GameObject& placeholder, F build) {
        struct Builder final : TemplateBuilder {
            F f;
            explicit Builder(F g) : f(std::move(g)) {}
            void build(GameObject& into) override { f(into); }
        };
        deferTemplate(placeholder, Owned<TemplateBuilder>(new Builder(std::move(build))));
    }
    // Builds it now if it waits; true if it did.
    bool buildDeferredTemplate(const GameObject& placeholder);
    // The first error of a build left for later, or empty. Content that failed to build when first used
    // is as broken as content that fails at start-up: the game stops on it (the frame's handlers only
    // log what they catch).
    const std::string& lateContentError() const { return lateContentError_; }
    bool templateDeferred(const GameObject& placeholder) const;
    // Forgets every waiting build (their loader is going away); the placeholders stay empty.
    void dropDeferredTemplates();

    // Destruction at the end of the frame, after a delay (the earliest request wins), or at once.
    void destroy(GameObject* o, float delay = 0.f);
    void destroy(Component* c, float delay = 0.f);
    void destroyImmediate(GameObject* o);
    void destroyImmediate(Component* c);
    void destroyAll();

    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    size_t objectCount() const { return objects_.size() + templateObjects_.size(); }
    GameObject* find(std::string_view name) const;  // active objects, by name
    GameObject* findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Every scene object, active or not (not templates), in no particular order.
    template <class F>
    void forEachObject(F&& f) const {
        for (size_t i = 0; i < objects_.size(); ++i)
            if (!objects_[i]->isTemplate()) f(*objects_[i]);
    }
    // Counts reparentings (Transform::setParent), so a system can tell cheaply whether the hierarchy above
    // its components may have changed since it last looked.
    uint64_t reparentCount() const { return reparents_; }
    template <class T>
    T* findObjectOfType() const {
        for (auto& o : objects_)
            if (o->activeInHierarchy())
                if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }

    // ---- the frame -------------------------------------------------------------------------------------
    // Runs one frame of `unscaledDelta` seconds of real time (clamped by the maximum frame time).
    void frame(double unscaledDelta);
    // Starts what is waiting (after loading a scene) without stepping time.
    void startPending();

    // Runs a handler of `b` inside the content-error boundary: a content error it meets is logged once per
    // handler and object, and the frame goes on.
    template <class F>
    void guarded(const char* handler, Object& b, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            reportHandlerError(handler, b, e);
        }
    }
    uint64_t contentErrorCount() const { return contentErrors_; }
    // Hears every content error a handler meets, before the once-per-handler log (content validation).
    using ContentErrorListener = void (*)(void* context, const char* handler, const Object& where,
                                          const std::exception& e);
    void setContentErrorListener(ContentErrorListener listener, void* context) {
        contentErrorListener_ = listener;
        contentErrorContext_ = context;
    }

private:
    // The scene graph's bookkeeping: roots (Transform), activation and enable changes (GameObject,
    // Component).
    friend class GameObject;
    friend class Transform;
    friend class Component;
    void detachRoot(GameObject& o);
    void attachRoot(GameObject& o);
    int rootIndex(const GameObject& o) const;
    void setRootIndex(GameObject& o, int index);
    void refreshLiveness(GameObject& o);
    void refreshLiveness(Component& c);
    void onObjectDeactivated(GameObject& o);

    // Delayed calls and timed routines, used through Behaviour.
    friend class Behaviour;
    void invoke(Behaviour& b, std::string_view method, float delay, float repeatRate = -1.f);
    void cancelInvoke(Behaviour& b, std::string_view method);  // empty name: all of b's
    bool isInvoking(const Behaviour& b, std::string_view method) const;
    uint32_t startRoutine(Behaviour& b, Routine r);
    void stopRoutine(Behaviour& b, uint32_t id);
    void stopAllRoutines(Behaviour& b);

    // Loading (the content loader): objects are built and wired without waking; endLoading wakes them in
    // hierarchy order, so every reference is set before any awake runs.
    friend class ContentLoader;
    friend class FileContext;  // the loader's reader of one file
    void beginLoading() { ++loading_; }
    void endLoading();
    bool loading() const { return loading_ > 0; }
    // A copy of a template kept as a template (a template placed inside another template file).
    GameObject* cloneAsTemplate(const GameObject& original, Transform* parent);

    // For the systems that deliver events: the live behaviours of an object receive physics and pointer
    // events. An object already asked to be destroyed takes part in no new event: a level torn down by a
    // button press must not play on in the physics steps of its last frame.
    friend class Input;
    friend class ContactReports;
    template <class F>
    void forEachLiveBehaviour(GameObject& o, F&& f) {
        if (o.destroyRequested()) return;
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (!c.isBehaviour_) continue;
            auto& b = static_cast<Behaviour&>(c);
            if (b.isLive()) f(b);
        }
    }

    // Tests look at the routine bookkeeping through EngineTestAccess.
    friend struct EngineTestAccess;
    size_t routineCount() const { return routines_.size(); }

    void reportHandlerError(const char* handler, const Object& where, const std::exception& e);
    void registerObject(GameObject* o);
    void setLive(Component& c, bool live);
    void addToLists(Behaviour& b);
    void removeFromLists(Behaviour& b);
    // The per-behaviour steps of the frame, each a list of the behaviours that want it.
    enum StepList : int { kFrameStep, kPhysicsStep, kAfterFrameStep, kStepListCount };
    template <StepList List>
    void runStep();
    void runFixedSteps();
    void runRoutines();
    void runInvokes();
    void runDelayedDestroys();
    void flushDestroyQueue();
    void destroyNow(GameObject* o);
    void destroyComponentNow(Component* c);
    void compactLists();
    GameObject* cloneHierarchy(const GameObject& src, Transform* parent, struct CloneState& state,
                               bool asTemplate = false);
    void wakeHierarchy(GameObject& o);
    int loading_ = 0;

    Time time_;
    Services services_;
    std::vector<EngineSystem*> systems_;
    // What frames seldom touch: the waiting template builds, destroyNow's lists, the errors reported.
    struct Cold;
    Owned<Cold> cold_;
    std::vector<Owned<GameObject>> objects_;  // scene objects
    std::string lateContentError_;
    // Apart, so that templates built late (see deferTemplate) leave the scene objects' order as it
    // would have been: objects_ is swap-removed, and find() and the like go by its order.
    std::vector<Owned<GameObject>> templateObjects_;
    std::vector<GameObject*> roots_;  // scene roots, in order
    // Live, started behaviours per step (update, physics step, after-frame), in frame order; a behaviour
    // leaves a list once its handler for that step turns out to be the empty default.
    std::vector<Behaviour*> stepLists_[kStepListCount];
    bool listsDirty_ = false;
    std::vector<Handle<Behaviour>> pendingStart_;
    std::vector<Handle<GameObject>> destroyQueue_;
    size_t destroyDepth_ = 0;
    std::vector<Handle<Component>> componentDestroyQueue_;
    struct DelayedDestroy {
        Handle<Object> target;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    struct Invoke {
        Handle<Behaviour> target;
        const MethodInfo* method;
        double due;
        float repeat;
        uint64_t seq;
    };
    std::vector<Invoke> invokes_;
    uint64_t invokeSeq_ = 0;
    struct RoutineEntry {
        Handle<Behaviour> owner;
        Routine::Handle handle;
        uint32_t id;
        uint64_t lastFrame;  // a routine steps at most once a frame
    };
    Routine::Handle running_;
    bool stopRunning_ = false;
    std::vector<RoutineEntry> routines_;
    uint32_t nextRoutineId_ = 1;
    uint64_t contentErrors_ = 0;
    uint64_t reparents_ = 0;
    ContentErrorListener contentErrorListener_ = nullptr;
    void* contentErrorContext_ = nullptr;
    Engine* previous_ = nullptr;
};

// Shorthands for behaviours.
inline Engine& engine() { return Engine::current(); }
inline Time& gameTime() { return Engine::current().time(); }

}  // namespace nb
