/*
 * Gives the figures below one object their animation speeds: start draws one speed per mark, sorts
 * the direct children into groups through groupOf and writes each group's speed into the child's
 * Animator.
 */
#include "pieces/LevelEndSpeeds.h"

#include <string>

#include "pieces/DirectorLink.h"
#include "platform/anim/Animator.h"
#include "platform/core/ContentError.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/services/Random.h"

namespace nb {

NB_DEFINE_COMPONENT(LevelEndSpeeds)
void LevelEndSpeeds::reflect(TypeBuilder<LevelEndSpeeds>&) {}

// "Man_Up_2" gives 1, and "Up_10" gives 0 because the mark may stand anywhere in the name.
int LevelEndSpeeds::groupOf(std::string_view childName) {
    for (size_t g = 0; g < kGroupMarks.size(); ++g)
        if (childName.find(kGroupMarks[g]) != std::string_view::npos) return int(g);
    return -1;
}

void LevelEndSpeeds::start() {
    Random& rng = director::random(engine());
    std::array<float, kGroupMarks.size()> speeds{};
    for (float& s : speeds) s = rng.range(kSlowest, kFastest);  // drawn even when no child matches

    for (Transform* child : transform().children()) {
        const int g = groupOf(child->gameObject().name);
        if (g < 0) continue;
        auto* animator = child->gameObject().getComponent<Animator>();
        // Children earlier in the list already have their speed when this throws.
        if (!animator) throw ContentError("KV_LevelEndAnimSet: \"" + child->gameObject().name + "\" has no Animator");
        animator->setFloat(kSpeedParameter, speeds[size_t(g)]);
    }
}

}  // namespace nb
