#pragma once
// One floating-text style, and the authored list of styles a floating-text service uses. A style is
// addressed everywhere by its position in the list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Gradient.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class LoadContext;

class Font;
class Sprite;

struct TextStyle {
    NB_STRUCT(TextStyle)
    std::string textTypeName;
    bool useIcon = false;
    std::shared_ptr<Sprite> icon;
    Vec2 iconPosition{0.f, 0.f};
    Vec2 iconSize{100.f, 100.f};
    Vec2 offset{0.f, 0.f};  // added to the anchor
    Vec2 min{0.f, 0.f};     // random scatter, lower bounds
    Vec2 max{0.f, 0.f};     // random scatter, upper bounds
    bool onScreen = false;  // ignore the anchor, show at (xAxis, yAxis) of the screen
    float xAxis = 0.5f;
    float yAxis = 0.5f;
    Vec2 animationDirection{0.f, 0.f};  // full travel over the animation, interface units
    AnimationCurve animCurveX = AnimationCurve::linear(0.f, 0.f, 1.f, 1.f);
    AnimationCurve animCurveY = AnimationCurve::linear(0.f, 0.f, 1.f, 1.f);
    std::shared_ptr<Font> font;
    int32_t fontSize = 20;
    int32_t increaseAmount = 10;
    AnimationCurve fontSizeAnimation = AnimationCurve::linear(0.f, 0.f, 1.f, 1.f);
    float fontAnimLength = 0.f;  // kept for content; nothing reads it
    Gradient colorGradient;
    bool useOutline = false;
    Color outlineColor{0.f, 0.f, 0.f, 1.f};
    Vec2 outlineEffectDistance{1.f, -1.f};

    // The fixed screen place of an on-screen style, in pixels.
    Vec3 screenPosition() const;
};

// An authored data asset: a JSON file {"scriptableText": [style, ...]} or the same object inline.
struct TextStyleList {
    NB_STRUCT(TextStyleList)
    std::string name;  // the asset path it came from
    std::vector<TextStyle> entries;

    int styleCount() const { return int(entries.size()); }
    const std::string& nameAt(int index) const;

    static std::shared_ptr<TextStyleList> loadAsset(std::string_view path, LoadContext& ctx);
};

}  // namespace nb

// A file path, or the same object inline.
NB_DECLARE_FIELD_TYPE(std::shared_ptr<nb::TextStyleList>)
