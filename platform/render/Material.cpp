/*
 * Maps colour names to the slots shaders read, and builds materials from JSON. Setting by name or
 * by slot ends in the same storage: color for the main one, slots_ for the other drawn ones, while
 * a name without a slot lands in extra_. The loading routes (inline object, content asset, plain
 * file) differ in label, context and default name, then share readMaterialInto(), which fails on a
 * key it does not know.
 */
#include "platform/render/Material.h"

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/render/AssetFile.h"
#include "platform/render/AssetJson.h"
#include "platform/render/Texture.h"

namespace nb {

namespace {
// The position in this array is the slot number, so the order must follow Material::Slot:
// "_EmissionColor" sits at index 3, which is kEmission.
constexpr std::array<std::string_view, Material::kSlotCount> kSlotNames{"_Color", "_Color1", "_Color2",
                                                                        "_EmissionColor"};
}

int Material::propertyId(std::string_view n) {
    for (size_t i = 0; i < kSlotNames.size(); ++i)
        if (kSlotNames[i] == n) return int(i);
    return -1;
}

void Material::setColor(int slot, Color c) {
    // An out-of-range slot is ignored, and that includes the -1 propertyId() gives for an unknown
    // name.
    if (slot < 0 || slot >= kSlotCount) return;
    // The main colour goes to the public field, because slotColor() answers kColor from there and
    // not from slots_[0].
    if (slot == kColor) color = c;
    else slots_[size_t(slot)] = c;
    setMask_ |= 1u << slot;
}

Color Material::getColor(int slot) const {
    if (slot < 0 || slot >= kSlotCount) return Color{};
    return slotColor(slot);
}

void Material::setColor(std::string_view n, Color c) {
    if (int s = propertyId(n); s >= 0) return setColor(s, c);
    // Replacing in place keeps one entry per name, so the getter's first match is the only one.
    for (auto& [k, v] : extra_)
        if (k == n) {
            v = c;
            return;
        }
    extra_.emplace_back(std::string(n), c);
}

Color Material::getColor(std::string_view n) const {
    if (int s = propertyId(n); s >= 0) return getColor(s);
    for (auto& [k, v] : extra_)
        if (k == n) return v;
    return Color{};
}

// A slot the current shader reads counts as present even while it holds its default; otherwise its
// bit must be in setMask_. So "_Color1" is present on any gradient material, but on a lit one only
// after a setColor().
bool Material::hasColor(std::string_view n) const {
    const int s = propertyId(n);
    if (s == kColor) return true;
    if (s == kColor1 || s == kColor2) return shader == ShaderKind::Gradient || (setMask_ & (1u << s));
    if (s == kEmission) return shader == ShaderKind::Lit || (setMask_ & (1u << s));
    for (auto& [k, v] : extra_)
        if (k == n) return true;
    return false;
}

namespace {

void readMaterialInto(Material& m, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a material object, found " + jsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadScope s(ctx, it.key());
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "shader") {
            FieldCodec<ShaderKind>::read(m.shader, v, ctx);
        } else if (k == "color") {
            FieldCodec<Color>::read(m.color, v, ctx);
        } else if (k == "colors") {
            if (!v.is_object()) ctx.fail("expected an object of named colours, found " + jsonTypeName(v));
            for (auto c = v.begin(); c != v.end(); ++c) {
                LoadScope cs(ctx, c.key());
                Color col;
                FieldCodec<Color>::read(col, c.value(), ctx);
                // "_Color" inside "colors" reaches m.color too, so if the JSON also has "color",
                // the key visited last wins.
                m.setColor(c.key(), col);
            }
        } else if (k == "texture") {
            FieldCodec<std::shared_ptr<Texture>>::read(m.texture, v, ctx);
        } else if (k == "transparent") {
            FieldCodec<bool>::read(m.transparent, v, ctx);
        } else if (k == "fog") {
            FieldCodec<bool>::read(m.fog, v, ctx);
        } else if (k == "name") {
            if (!v.is_string()) ctx.fail("expected a string");
            m.name = v.get<std::string>();
        } else {
            ctx.fail("unknown field \"" + k + "\" of a material (shader, color, colors, texture, transparent, fog)");
        }
    }
}

}  // namespace

std::shared_ptr<Material> materialFromJson(const Json& j, LoadContext& ctx) {
    auto m = std::make_shared<Material>();
    // Set before reading, so a "name" in the JSON replaces it.
    m->name = "inline material";
    readMaterialInto(*m, j, ctx);
    return m;
}

std::shared_ptr<Material> Material::loadAsset(std::string_view path, LoadContext& ctx) {
    const std::string label = "material file \"" + std::string(path) + "\"";
    const Json j = readJsonFile(ctx.resolvePath(path), label, &ctx);
    AssetFileContext sub(&ctx, label);
    auto m = std::make_shared<Material>();
    m->name = std::string(path);
    readMaterialInto(*m, j, sub);
    return m;
}

std::shared_ptr<Material> Material::loadFile(const std::string& fileName) {
    const std::filesystem::path file(fileName);
    const std::string label = "material file \"" + file.string() + "\"";
    const Json j = readJsonFile(file, label, nullptr);
    AssetFileContext sub(nullptr, label, file.parent_path());
    auto m = std::make_shared<Material>();
    m->name = file.filename().string();
    readMaterialInto(*m, j, sub);
    return m;
}

NB_DEFINE_ASSET_FIELD_TYPE(Material, materialFromJson)

}  // namespace nb
