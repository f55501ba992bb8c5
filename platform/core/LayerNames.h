#pragma once
// Names of the 32 object layers, so content writes "layer": "Ground" and masks as lists of names.
// Layers 0, 1, 2, 4 and 5 have built-in names; a content folder names others in layers.json
// ({"layers": {"Ground": 8, "Player": 9}}), read when a content loader opens the folder.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nb {

class LayerNames {
public:
    static constexpr int kLayers = 32;
    static LayerNames& instance();

    // The layer of a name (exact match), or -1.
    int layer(std::string_view name) const;
    // The name of a layer, empty when it has none (or is out of range).
    std::string_view name(int layer) const;
    // Names a layer (0..31); a name already used by another layer is taken from it.
    void set(int layer, std::string name);
    // Back to the built-in names only.
    void reset();
    // The named layers, "Default (0), Ground (8)", for error messages.
    std::string describe() const;

private:
    LayerNames() { reset(); }
    std::array<std::string, kLayers> names_;
};

}  // namespace nb
