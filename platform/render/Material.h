#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class LoadContext;
class Texture;

// "lit": Lambert diffuse plus a small Blinn-Phong highlight from the directional light, and ambient.
// "unlit": the colour (times the texture) as is. "gradient": unlit, a vertical blend over the mesh's
// height from "_Color1" (bottom) to "_Color2" (top), times the main colour. All three take the fog.
enum class ShaderKind { Lit, Unlit, Gradient };

template <class E>
struct EnumNames;
template <>
struct EnumNames<ShaderKind> {
    static constexpr std::array<std::string_view, 3> names{"lit", "unlit", "gradient"};
};

// Shared between renderers: recolouring a material recolours every object that uses it. The colour
// properties the shaders read live in fixed slots (resolved from names when set or loaded), so drawing
// never looks a name up. Other names are kept for game code but not drawn.
//
// File (JSON): {"shader": "lit"|"unlit"|"gradient", "color": "#ff8800", "colors": {"_Color1": "#..",
//   "_Color2": "#..", "_EmissionColor": "#.."}, "texture": "images/dots.png"?, "transparent": false, "fog": true}
class Material {
public:
    // Slots of the properties the shaders read.
    enum Slot : int { kColor = 0, kColor1 = 1, kColor2 = 2, kEmission = 3, kSlotCount = 4 };

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    Color color;                       // "_Color"
    std::shared_ptr<Texture> texture;  // optional, multiplies the colour
    bool transparent = false;          // alpha-blended, drawn after opaque geometry
    bool fog = true;                   // false: the scene's fog leaves it alone (a sky beyond the fog)

    Material() = default;
    explicit Material(ShaderKind s, Color c = {}, std::string n = "material")
        : name(std::move(n)), shader(s), color(c) {}
    static std::shared_ptr<Material> create(ShaderKind s, Color c = {}, std::string n = "material") {
        return std::make_shared<Material>(s, c, std::move(n));
    }
    // An independent copy (for one object that must differ from the others).
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

    // The slot a shader reads for a property name ("_Color", "_Color1", "_Color2", "_EmissionColor"),
    // or -1 for any other name.
    static int propertyId(std::string_view name);

    void setColor(std::string_view name, Color c);
    Color getColor(std::string_view name) const;  // a missing colour reads as white
    bool hasColor(std::string_view name) const;   // what the shader reads, or what was set
    void setColor(int slot, Color c);
    Color getColor(int slot) const;

    // An asset file path inside the content root.
    static std::shared_ptr<Material> loadAsset(std::string_view path, LoadContext& ctx);
    // Outside the content loader (tools, tests); throws ContentLoadError.
    static std::shared_ptr<Material> loadFile(const std::string& file);

    // The slot colours, for the renderer (index by Slot; kColor is `color`).
    Color slotColor(int slot) const { return slot == kColor ? color : slots_[size_t(slot)]; }

private:
    std::array<Color, kSlotCount> slots_{Color{}, Color{}, Color{}, Color{0.f, 0.f, 0.f, 1.f}};
    uint32_t setMask_ = 0;  // slots set explicitly
    std::vector<std::pair<std::string, Color>> extra_;
};

}  // namespace nb

// Content names a material file or defines one inline (materialFromJson, AssetJson.h).
NB_DECLARE_FIELD_TYPE(std::shared_ptr<nb::Material>)
