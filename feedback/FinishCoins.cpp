/*
 * Pays for a finished level when the celebration begins, then plays the payment out on screen. The
 * update step watches the director's celebrating flag; when it turns on, the pay goes straight
 * into the run's coins. The flight that follows only moves images and raises the counter label,
 * from the stored total by one share per landing coin.
 */
#include "feedback/FinishCoins.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "director/GameDirector.h"
#include "feedback/BallFeel.h"
#include "feedback/FloatingText.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/storage/Settings.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace nb {

NB_DEFINE_COMPONENT(FinishCoins)

void FinishCoins::reflect(TypeBuilder<FinishCoins>& t) {
    t.field("camera", &FinishCoins::camera)
        .field("counter", &FinishCoins::counter)
        .field("counterLabel", &FinishCoins::counterLabel)
        .field("coins", &FinishCoins::coins)
        .field("coinsPerDoubling", &FinishCoins::coinsPerDoubling)
        .field("flightTime", &FinishCoins::flightTime)
        .field("stagger", &FinishCoins::stagger);
}

// The palette index is 0 for the number 2, hence the + 1: 64 has index 5 and pays 6 x 5 = 30.
int32_t FinishCoins::payFor(int32_t finalNumber, int32_t coinsPerDoubling) {
    return int32_t(BallFeel::paletteIndex(finalNumber) + 1) * coinsPerDoubling;
}

void FinishCoins::start() {
    for (auto& c : coins)
        if (RectTransform* r = c.get()) r->gameObject().setActive(false);
    text_.reserve(16);
}

void FinishCoins::update() {
    const bool celebrating = GameDirector::state().celebrating;
    // Only the change to celebrating pays; the flag can stay set for many frames, and each would
    // pay again without this test.
    if (celebrating && !wasCelebrating_) pay();
    wasCelebrating_ = celebrating;
    if (flying_) fly(engine().time().deltaTime());
}

void FinishCoins::pay() {
    NumberBall* ball = engine().findObjectOfType<NumberBall>();  // once per finish
    if (!ball) return;
    lastPaid_ = payFor(ball->number, coinsPerDoubling);
    GameDirector::state().runCoins += lastPaid_;

    Settings* s = engine().services().settings;
    totalBefore_ = s ? s->getInt("COIN_SCORE", 0) : 0;
    landed_ = 0;
    timer_ = 0.f;
    const Vec3 p = ball->transform().position();
    const Vec3 screen = camera ? camera->worldToScreenPoint(p) : Vec3(0.f);
    from_ = Vec2(screen.x, screen.y);
    // With no coin images there is no flight, so fly never divides by a count of zero.
    flying_ = !coins.empty();

    if (FloatingText* ft = FloatingText::instance.get()) {
        // to_chars writes no terminator, so the text is cut at r.ptr; a ten-digit pay takes 11 of
        // the 16 characters.
        char buf[16] = {'+'};
        auto r = std::to_chars(buf + 1, buf + sizeof buf, lastPaid_);
        text_.assign(buf, r.ptr);
        ft->show(int(FloatingTextStyle::Coin), p + math::kUp * 1.5f, text_);
    }
}

void FinishCoins::fly(float dt) {
    timer_ += dt;
    RectTransform& target = *counter;
    const UiRect goal = target.screenRect();
    const Vec2 to{goal.x + goal.width * 0.5f, goal.y + goal.height * 0.5f};
    const size_t n = coins.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        RectTransform* coin = coins[i].get();
        if (!coin) continue;
        // Coin i starts i x stagger late: with the defaults, coin 2 starts at 0.18 s and lands at
        // 0.93 s.
        const float t = (timer_ - stagger * float(i)) / flightTime;
        GameObject& o = coin->gameObject();
        const bool inFlight = t >= 0.f && t < 1.f;
        if (inFlight) {
            any = true;
            if (!o.activeSelf()) o.setActive(true);
            // An arc: out to the side first, then in to the counter, quickening.
            const float e = t * t * (3.f - 2.f * t);
            // The sine is 0 at both ends, so the swing changes neither start nor goal; at
            // mid-flight it is 60 to the right for even coins, to the left for odd ones.
            const float side = (i % 2 == 0 ? 1.f : -1.f) * 60.f * std::sin(3.14159f * t);
            Vec2 at = from_ + (to - from_) * e + Vec2(side, 40.f * std::sin(3.14159f * t));
            RectTransform* parent = coin->transform().parent()
                                        ? coin->transform().parent()->gameObject().getComponent<RectTransform>()
                                        : nullptr;
            const Vec2 origin = parent ? parent->screenRect().min() : Vec2{0.f};
            const float scale = coin->canvasScale() > 0.f ? coin->canvasScale() : 1.f;
            coin->anchorMin = Vec2{0.f};
            coin->anchorMax = Vec2{0.f};
            coin->anchoredPosition = (at - origin) / scale;
        } else if (o.activeSelf()) {
            // Being active marks a coin as in flight, so switching it off here keeps its landing
            // from being counted again next frame.
            o.setActive(false);
            if (t >= 1.f) {
                // Landed: the counter shows its share of the pay.
                const int32_t share = lastPaid_ * int32_t(i + 1) / int32_t(n) - lastPaid_ * int32_t(i) / int32_t(n);
                // Shares are differences of rounded-down running totals, so they add up to the pay
                // without a lost remainder: 30 over 4 coins gives 7, 8, 7, 8.
                landed_ += share;
                if (Text* label = counterLabel.get()) label->setNumber(totalBefore_ + landed_);
                SoundManager::playCoinCollectClip();
            }
        }
        // Coins still waiting for their turn also keep the flight going.
        if (t < 1.f) any = true;
    }
    if (!any) flying_ = false;
}

}  // namespace nb
