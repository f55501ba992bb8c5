#pragma once
// One pooled floating text: a label (with an optional icon and outline) that moves, grows and fades
// over its style's curves, then frees its pool slot by deactivating its object.
#include <string_view>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Gradient.h"
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Text;
class UiImage;  // the interface image, platform/ui/UiImage.h
class Outline;
class RectTransform;
class Camera;
struct TextStyle;

class FloatingTextComponent : public Behaviour {
    NB_COMPONENT(FloatingTextComponent)
public:
    // Set in the template, or found on the object and its active children when it activates.
    Handle<Text> text;
    Handle<UiImage> icon;
    Handle<RectTransform> layoutRect;
    Handle<Outline> outline;

    // ---- per showing (run-time) ------------------------------------------------------------------
    float amount = 0.f;    // final font size
    float fontSize = 0.f;  // starting font size
    Vec3 startPosition{0.f};
    AnimationCurve animCurveX;
    AnimationCurve animCurveY;
    AnimationCurve fontSizeAnimCurve;
    float animDuration = 0.f;
    Gradient colorGradient;
    Handle<Camera> cam;
    Vec2 animationDirection{0.f};
    bool onScreen = false;

    void onEnable() override;
    void onDisable() override { animating_ = false; }

    // Takes the sizes of a style's curves and gradient, when the pool is made, so that showing a text
    // of that style in play allocates nothing.
    void reserveFor(const TextStyle& style);
    // Sets this text up for a style and starts its animation (its first step runs at once).
    void play(const TextStyle& style, Vec3 pos, std::string_view message, Handle<Camera> camera);

    bool animating() const { return animating_; }

private:
    Routine animate();
    void findParts();
    bool animating_ = false;
    bool iconShown_ = false;  // this showing uses the icon (its style asked for one)
};

}  // namespace nb
