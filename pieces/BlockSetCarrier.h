#pragma once
// Carries block-set pieces along with a pusher. Every piece tagged "Block_Set" that touches the
// carrier's trigger volume is held at the depth (world z) distance it had from the carrier when it
// entered, whatever moves the carrier (an animation, a body, a moving parent). One distance per
// carrier: the last piece to enter sets it for every piece it carries. A carrier named exactly
// "Push_Rollar" also stays centred sideways on its parent (local x = 0) while a run is in progress.
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class BlockSetCarrier : public Behaviour {
    NB_COMPONENT_NAMED(BlockSetCarrier, "KV_GX_BlockSet")
public:
    static constexpr std::string_view kCarriedTag = "Block_Set";
    static constexpr std::string_view kCentredName = "Push_Rollar";

    // Depth of the last piece to enter, relative to the carrier (world z); run-time, not authored.
    float carriedDepthOffset() const { return depthOffset_; }

    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;

private:
    float depthOffset_ = 0.f;
};

}  // namespace nb
