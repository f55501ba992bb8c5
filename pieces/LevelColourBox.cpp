/*
 * Picks a colour from the level number at start and writes it into one material, then gives that
 * material to each tagged disk that enters the trigger.
 */
#include "pieces/LevelColourBox.h"

#include <string>

#include "pieces/DirectorLink.h"
#include "platform/core/ContentError.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace nb {

NB_DEFINE_COMPONENT(LevelColourBox)
void LevelColourBox::reflect(TypeBuilder<LevelColourBox>& t) {
    t.field("m_ColorMaterial", &LevelColourBox::material).field("m_Color", &LevelColourBox::slotColours);
}

// Adding kSlots and taking the remainder again keeps the result from going negative. With ten
// slots, level 10 gives 9, level 11 gives 0, and level 0 gives -1, then 9.
int LevelColourBox::slotFor(int32_t levelNumber) {
    // Level 10 (20, 30 ...) is the last slot; otherwise one slot per level, in tens.
    const int32_t r = (int32_t(int64_t(levelNumber) - 1) % kSlots + kSlots) % kSlots;
    return int(r);
}

void LevelColourBox::start() {
    const int slot = slotFor(director::levelNumber());
    if (!material) throw ContentError("ColorBox \"" + gameObject().name + "\" has no m_ColorMaterial");
    // Checked before the colour is written, so a list too short for this level leaves the material
    // unchanged.
    if (size_t(slot) >= slotColours.size())
        throw ContentError("ColorBox \"" + gameObject().name + "\" has " + std::to_string(slotColours.size()) +
                           " colours; level " + std::to_string(director::levelNumber()) + " needs slot " +
                           std::to_string(slot));
    // Changes the material itself, so whatever else shares it takes the new colour too.
    material->color = slotColours[size_t(slot)];
}

void LevelColourBox::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kDiskTag)) return;
    auto* renderer = other.gameObject().getComponent<MeshRenderer>();
    if (!renderer) throw ContentError("ColorBox: the Disk \"" + other.gameObject().name + "\" has no MeshRenderer");
    renderer->setMaterial(material);
}

}  // namespace nb
