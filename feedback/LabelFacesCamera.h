#pragma once
// Keeps a number label on the side of its ball that faces the camera, turned to the camera, so it is
// read at every ring and never sticks out past the ball's outline seen from the side (the ball itself
// keeps facing its centre). A little larger the farther the ball is, up to maxScale.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Camera;

class LabelFacesCamera : public Behaviour {
    NB_COMPONENT(LabelFacesCamera)
public:
    float radius = 0.52f;       // from the ball's centre towards the camera, in the ball's scale
    float lift = 0.04f;         // up from the centre, so a label seen from above sits a bit higher
    float nearDistance = 12.f;  // at this distance and nearer: the authored size
    float farDistance = 40.f;   // at this distance and farther: maxScale
    float maxScale = 1.25f;

    void start() override;
    void lateUpdate() override;

private:
    Handle<Camera> camera_;
    Vec3 authoredScale_{1.f};
};

}  // namespace nb
