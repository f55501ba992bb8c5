#pragma once

namespace nb {

class Component;

// An engine service that takes part in the frame (input, physics, rendering, audio, the interface, the
// settings flush). The application adds each to the engine once, in frame order: every hook runs over the
// systems in the order they were added. A system destroyed before its engine leaves the frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}        // before anything else: poll input
    virtual void physicsStep(float) {}  // after behaviours' physics steps: solver and contact reports
    virtual void afterPhysics() {}      // pointer-over-collider events
    virtual void render() {}            // after end-of-frame destruction
    virtual void endFrame() {}          // last: flush what changed
    virtual void onComponentDestroyed(Component&) {}
};

}  // namespace nb
