#pragma once
// Coins paid at the finish. The rule: a completed level pays coinsPerDoubling coins for every doubling
// the ball carries at the finish (its final number is 2^d: d x coinsPerDoubling, so 2 pays 5, 64 pays
// 30, 1024 pays 50 with the default 5). They are added to the run's coin count the moment the finish
// is seen, so the director's save adds them to the stored total at the level's end like any coins of
// the run (and a lost run, which reaches no finish, reports its own count). On screen a few coins fly
// from the ball to the coin counter, which counts them up as they land, each with the coin sound.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Camera;
class RectTransform;
class Text;

class FinishCoins : public Behaviour {
    NB_COMPONENT(FinishCoins)
public:
    // ---- designer-set ------------------------------------------------------------------------------
    Handle<Camera> camera;                     // projects the ball to the screen
    Handle<RectTransform> counter;             // where the coins fly to
    Handle<Text> counterLabel;                 // counts up as they land
    std::vector<Handle<RectTransform>> coins;  // the flying coin images, hidden while idle
    int32_t coinsPerDoubling = 5;
    float flightTime = 0.75f;  // seconds, game time
    float stagger = 0.09f;     // between two coins' starts

    // Coins for a level finished with this number.
    static int32_t payFor(int32_t finalNumber, int32_t coinsPerDoubling);

    int32_t lastPaid() const { return lastPaid_; }
    bool flying() const { return flying_; }

    void start() override;
    void update() override;

private:
    void pay();
    void fly(float dt);

    bool wasCelebrating_ = false;
    bool flying_ = false;
    float timer_ = 0.f;
    int32_t lastPaid_ = 0;
    int32_t totalBefore_ = 0;
    int32_t landed_ = 0;  // coins already counted on the label
    Vec2 from_{0.f};
    std::string text_;  // "+N", reused
};

}  // namespace nb
