/*
 * Translates layers and layer masks between JSON and bits. Reading takes a bare whole number as
 * raw bits and sends a name, or each list element, through readLayer, which holds the name lookup
 * and the range check; writing goes the other way and produces a list.
 */
#include "platform/physics/LayerMask.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/LayerNames.h"
#include "platform/physics/LayerMaskJson.h"

namespace nb {

int readLayer(const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        if (v < 0 || v > 31) ctx.fail("a layer is 0 to 31, found " + std::to_string(v));
        return int(v);
    }
    if (!j.is_string()) ctx.fail("expected a layer name or number, found " + jsonTypeName(j));
    const std::string name = j.get<std::string>();
    const int layer = LayerNames::instance().layer(name);
    if (layer < 0) ctx.fail("unknown layer \"" + name + "\" (named layers: " + LayerNames::instance().describe() + ")");
    return layer;
}

void FieldCodec<LayerMask>::read(LayerMask& m, const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        // A bit mask: -1 is "everything", as the usual 32-bit signed spelling writes it.
        if (v < -2147483648LL || v > 4294967295LL) ctx.fail("a layer mask number fits in 32 bits");
        // The conversion wraps modulo 2^32: -2 becomes 0xFFFFFFFE, all layers but 0.
        m.bits = uint32_t(v);
        return;
    }
    if (j.is_string()) {
        m = LayerMask::of(readLayer(j, ctx));
        return;
    }
    if (!j.is_array()) ctx.fail("expected a layer name, a list of layers or a mask number, found " + jsonTypeName(j));
    LayerMask out;
    for (size_t i = 0; i < j.size(); ++i) {
        LoadScope s(ctx, i);
        // Inside a list a number is a layer index, not bits: [3] gives 0x8, while a bare 3 gives
        // layers 0 and 1. Repeated layers change nothing, and an empty list leaves the mask empty.
        out.bits |= LayerMask::of(readLayer(j[i], ctx)).bits;
    }
    m = out;
}

Json FieldCodec<LayerMask>::write(const LayerMask& m) {
    Json a = Json::array();
    for (int i = 0; i < 32; ++i) {
        if (!m.contains(i)) continue;
        std::string_view n = LayerNames::instance().name(i);
        // An unnamed layer is written as its index, which readLayer accepts back.
        if (n.empty()) a.push_back(i);
        else a.push_back(std::string(n));
    }
    return a;
}

NB_DEFINE_FIELD_TYPE(LayerMask)

}  // namespace nb
