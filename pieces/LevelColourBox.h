#pragma once
// A box that gives a shared material the colour of the current level's slot when it starts (levels
// 1..10 use slots 0..9, then the pattern repeats), and hands that material to every object tagged
// "Disk" that enters its trigger volume. The material is shared: everything that uses it changes
// colour, also later, when another box recolours it.
//
// A colour list too short for the slot, or no material, is a content error: the box changes nothing.
// A level number below 1 (a damaged save) still picks a slot in 0..9.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Material;

class LevelColourBox : public Behaviour {
    NB_COMPONENT_NAMED(LevelColourBox, "ColorBox")
public:
    static constexpr std::string_view kDiskTag = "Disk";
    static constexpr int kSlots = 10;

    std::shared_ptr<Material> material;
    std::vector<Color> slotColours;  // one per level slot, at least 10

    // The colour slot (0..9) of a level number.
    static int slotFor(int32_t levelNumber);

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace nb
