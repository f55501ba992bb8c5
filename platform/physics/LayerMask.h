#pragma once
// A set of object layers for ray casts and overlap queries. Content writes it as a layer name
// ("Ground"), a list of names and layer numbers (["Ground", "Water", 9]) or a plain bit mask number.
#include <cstdint>

#include "platform/core/ReflectFwd.h"

namespace nb {

struct LayerMask {
    uint32_t bits = 0;

    static LayerMask everything() { return {~0u}; }
    static LayerMask of(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer & 1u) != 0; }
    bool operator==(const LayerMask&) const = default;
};

}  // namespace nb

NB_DECLARE_FIELD_TYPE(nb::LayerMask)
