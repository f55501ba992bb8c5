#pragma once
#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// The scene's global look: ambient light and linear fog. The fog colour is also the clear colour, so
// the horizon melts into the background. Owned by the renderer: `renderer.settings()`.
class RenderSettings {
public:
    Color ambientColor() const { return ambient_; }
    void setAmbientColor(Color c) { ambient_ = c; }
    bool fog() const { return fog_; }
    void setFog(bool on) { fog_ = on; }
    Color fogColor() const { return fogColor_; }
    void setFogColor(Color c) { fogColor_ = c; }
    // Distances along the camera's view direction: no fog before start, full fog from end.
    float fogStartDistance() const { return fogStart_; }
    float fogEndDistance() const { return fogEnd_; }
    void setFogStartDistance(float d) { fogStart_ = d; }
    void setFogEndDistance(float d) { fogEnd_ = d; }
    void setFogRange(float start, float end) {
        fogStart_ = start;
        fogEnd_ = end;
    }

private:
    Color ambient_{0.38f, 0.40f, 0.46f, 1.f};
    bool fog_ = false;
    Color fogColor_{0.72f, 0.82f, 0.93f, 1.f};
    float fogStart_ = 20.f;
    float fogEnd_ = 80.f;
};

// Puts a scene's settings into the renderer when it becomes live (content: one per scene).
class SceneSettings : public Component {
    NB_COMPONENT(SceneSettings)
public:
    Color ambientColor{0.38f, 0.40f, 0.46f, 1.f};
    bool fog = false;
    Color fogColor{0.72f, 0.82f, 0.93f, 1.f};
    float fogStart = 20.f;
    float fogEnd = 80.f;

    void onEnable() override { apply(); }
    // Writes the fields into the renderer's settings (again, after changing them in code).
    void apply();
};

}  // namespace nb
