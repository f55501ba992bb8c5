// The contact side of BallFeel, apart from its drawing side: the physics and render headers of the
// engine layer do not go into one file together.
#include <string_view>

#include "ball/NumberBall.h"
#include "feedback/BallFeel.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace nb {

namespace {
constexpr std::string_view kNumberBallPrefix = "NumberBall_Clone";

bool isNumberTag(std::string_view tag) {
    if (tag.empty()) return false;
    for (char c : tag)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

void BallFeel::onTriggerEnter(Collider& other) {
    // The ball's own contact rules ran first (they sit before this in the template): a level ball
    // that still wears a number other than ours was knocked away, not merged.
    GameObject& o = other.gameObject();
    if (&o == lastKnocked_ || ball_ == nullptr || ball_->knockedBack) return;
    if (o.name.compare(0, kNumberBallPrefix.size(), kNumberBallPrefix) != 0 || !isNumberTag(o.tag)) return;
    if (o.tag == ball_->labelText()) return;
    lastKnocked_ = &o;
    ++pendingKnocks_;
}

}  // namespace nb
