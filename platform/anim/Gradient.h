#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

struct GradientColorKey {
    NB_STRUCT(GradientColorKey)
    Color color;
    float time = 0.f;  // 0..1
};

struct GradientAlphaKey {
    NB_STRUCT(GradientAlphaKey)
    float alpha = 1.f;
    float time = 0.f;  // 0..1
};

enum class GradientMode { Blend, Fixed };

// Colour keys and alpha keys over 0..1, evaluated separately: blends between neighbouring keys (or, in
// Fixed mode, takes the next key's value), holds the end keys outside them. No keys: white / opaque.
struct Gradient {
    NB_STRUCT(Gradient)
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;

    Gradient() = default;
    Gradient(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a);
    // Two-key gradient from one colour (with its alpha) to another.
    static Gradient between(Color from, Color to);

    Color evaluate(float t) const;
    // Sorts keys by time (content may list them in any order).
    void sortKeys();
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<GradientMode> {
    static constexpr std::array<std::string_view, 2> names{"Blend", "Fixed"};
};

}  // namespace nb
