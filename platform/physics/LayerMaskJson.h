#pragma once
// Layer masks and layers as content writes them, for the loader and the mask's own codec.
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/physics/LayerMask.h"

namespace nb {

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
