#pragma once
// A set of object layers for ray casts and overlap queries. Content writes it as a layer name
// ("Ground"), a list of names and layer numbers (["Ground", "Water", 9]) or a plain bit mask number.
#include <cstdint>
#include <string>

#include "platform/core/Reflect.h"

namespace nb {

struct LayerMask {
    uint32_t bits = 0;

    static LayerMask everything() { return {~0u}; }
    static LayerMask of(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer & 1u) != 0; }
    bool operator==(const LayerMask&) const = default;
};

template <>
struct FieldCodec<LayerMask> {
    static std::string describe() { return "a layer mask (a layer name, a list of names or a number)"; }
    static void read(LayerMask& m, const Json& j, LoadContext& ctx);
    static void clone(LayerMask& d, const LayerMask& s, CloneContext&) { d = s; }
    static Json write(const LayerMask& m);
};

// A layer written in content: a number 0..31 or a layer's name. Fails through ctx otherwise.
int readLayer(const Json& j, LoadContext& ctx);

}  // namespace nb
