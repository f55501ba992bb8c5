/*
 * Keeps one table of layer names, indexed by layer number, and searches it in either direction.
 */
#include "platform/core/LayerNames.h"

namespace nb {

LayerNames& LayerNames::instance() {
    static LayerNames names;
    return names;
}

int LayerNames::layer(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this an empty name would match layer 3 after a
    // reset.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayers; ++i)
        if (names_[size_t(i)] == name) return i;
    return -1;
}

std::string_view LayerNames::name(int layer) const {
    if (layer < 0 || layer >= kLayers) return {};
    return names_[size_t(layer)];
}

void LayerNames::set(int layer, std::string name) {
    if (layer < 0 || layer >= kLayers) return;
    // Clearing the old holder keeps names unique: giving "Ground" to 9 while 8 has it leaves 8
    // unnamed.
    for (auto& n : names_)
        if (n == name) n.clear();
    names_[size_t(layer)] = std::move(name);
}

void LayerNames::reset() {
    names_ = {};
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
}

std::string LayerNames::describe() const {
    std::string s;
    for (int i = 0; i < kLayers; ++i)
        if (!names_[size_t(i)].empty())
            s += (s.empty() ? "" : ", ") + names_[size_t(i)] + " (" + std::to_string(i) + ")";
    return s;
}

}  // namespace nb
