/*
 * Moves an object back and forth along world x by computing its place from game time instead of
 * adding up steps. start() must run before update(), because it derives both ends and the speed,
 * replacing values loaded into those reflected fields.
 */
#include "pieces/SideSlider.h"

#include <cmath>

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(SideSlider)

void SideSlider::reflect(TypeBuilder<SideSlider>& t) {
    t.field("min", &SideSlider::leftX).field("max", &SideSlider::rightX).field("speed", &SideSlider::unitsPerSecond);
}

// The speeds repeat every ten levels: level 13 gives k = 3 and speed 3, while level 20 gives 0,
// becomes 10 and gets speed 5.
float SideSlider::speedForLevel(int32_t levelNumber) {
    int32_t k = levelNumber % 10;  // truncating, as the level number never goes below 1
    if (k == 0) k = 10;
    if (k <= 2) return 2.f;
    if (k <= 4) return 3.f;
    if (k <= 6) return 4.f;
    return 5.f;
}

void SideSlider::start() {
    const float x0 = transform().position().x;
    leftX = x0 - kHalfSweep;
    rightX = x0 + kHalfSweep;
    unitsPerSecond = speedForLevel(GameDirector::state().levelNumber);
}

void SideSlider::update() {
    // Game time since the game started, shared by every slider so they move in phase.
    const double t = engine().time().time();
    // Folds distance travelled into a there-and-back sweep: with length 11, speed 2 and t = 7,
    // wrapped is 14 and p is 11 - 3 = 8, on the way back.
    const double length = double(rightX) - double(leftX);
    double p = 0.0;
    if (length > 0.0) {
        const double wrapped = std::fmod(t * double(unitsPerSecond), 2.0 * length);
        p = length - std::fabs((wrapped < 0.0 ? wrapped + 2.0 * length : wrapped) - length);
    }
    Vec3 pos = transform().position();
    pos.x = leftX + float(p);
    transform().setPosition(pos);
}

}  // namespace nb
