#pragma once
// Small value types and enumerations shared by the UI components.

#include <array>
#include <string_view>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// An axis-aligned rectangle: (x, y) is its lower-left corner, y up.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included on the lower/left side only, so neighbours never both claim a point.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    UiRect scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

// Where a text block sits in its rectangle (Text) or around its origin (TextMesh).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// How the lines of a TextMesh line up with each other.
enum class TextAlignment { Left, Center, Right };
// Whether a Text breaks lines at its rectangle's width.
enum class HorizontalWrapMode { Wrap, Overflow };

inline int anchorColumn(TextAnchor a) { return int(a) % 3; }  // 0 left, 1 centre, 2 right
inline int anchorRow(TextAnchor a) { return int(a) / 3; }     // 0 upper, 1 middle, 2 lower

}  // namespace nb

template <>
struct nb::EnumNames<nb::TextAnchor> {
    static constexpr std::array<std::string_view, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft",  "LowerCenter",  "LowerRight"};
};
template <>
struct nb::EnumNames<nb::TextAlignment> {
    static constexpr std::array<std::string_view, 3> names{"Left", "Center", "Right"};
};
template <>
struct nb::EnumNames<nb::HorizontalWrapMode> {
    static constexpr std::array<std::string_view, 2> names{"Wrap", "Overflow"};
};
