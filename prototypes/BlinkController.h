#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class SkinnedMeshRenderer;

// Makes a face blink through blend shape 0 of its skinned mesh (0 open, 100 closed): every `frequency`
// seconds a blink is asked for, and the weight then follows 100 + 100 sin(t speed), held to -1..100,
// until the eyes are open again (for 2 seconds of repeated blinks with multiBlinking).
class BlinkController : public Behaviour {
    NB_COMPONENT_NAMED(BlinkController, "BlinkController")
public:
    static constexpr int kBlinkShape = 0;
    static constexpr float kMultiBlinkSeconds = 2.f;

    float speed = 10.f;     // radians per second of the blink curve
    float frequency = 2.f;  // seconds between blinks
    bool multiBlinking = false;
    bool randomValues = false;
    Handle<SkinnedMeshRenderer> mesh;  // the object's own, found at start
    float blinkProgress = 0.f;         // the weight last written
    bool blink = false;                // a blink is asked for
    int32_t blinkCount = 0;            // blinks asked for so far (run-time, for the state dump)

    void start() override;
    void update() override;
    Routine blinkRoutine();
};

}  // namespace nb
