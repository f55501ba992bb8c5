/*
 * Turns changes in the ball's number and input lock into colour, motion, sound and floating text.
 * update compares the number with the one it saw last: growth leads to onMerge, a fall to onHit.
 * These handlers mostly set timers, which update, showReady and shakeCamera count down to animate
 * back to rest. lateUpdate stores the lock for the next frame's release test, and start must have
 * found the ball and copied the materials before any of this runs.
 */
#include "feedback/BallFeel.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "camera/CameraFollow.h"
#include "director/GameDirector.h"
#include "feedback/FloatingText.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace nb {

NB_DEFINE_COMPONENT(BallFeel)

void BallFeel::reflect(TypeBuilder<BallFeel>& t) {
    t.field("body", &BallFeel::body)
        .field("label", &BallFeel::label)
        .field("mergeBurst", &BallFeel::mergeBurst)
        .field("readyRing", &BallFeel::readyRing)
        .field("palette", &BallFeel::palette)
        .field("flashColor", &BallFeel::flashColor)
        .field("readyColor", &BallFeel::readyColor)
        .field("refusedColor", &BallFeel::refusedColor)
        .field("mergeClip", &BallFeel::mergeClip)
        .field("knockClip", &BallFeel::knockClip)
        .field("hitClip", &BallFeel::hitClip)
        .field("refusedClip", &BallFeel::refusedClip)
        .field("burstCount", &BallFeel::burstCount)
        .field("shakeAmplitude", &BallFeel::shakeAmplitude)
        .field("shakeDuration", &BallFeel::shakeDuration);
}

namespace {
constexpr float kPopTime = 0.3f;
constexpr float kPopScale = 1.7f;
constexpr float kFlashTime = 0.18f;
constexpr float kRefusedTime = 0.3f;
constexpr float kPulseRate = 1.6f;  // pulses per second
}  // namespace

// Counts the halvings needed to reach 2: 8 goes to 4, then 2, giving index 2. The unsigned view
// matches the comparison in update, so a number doubled into the sign bit still ranks as the
// largest.
size_t BallFeel::paletteIndex(int32_t number) {
    size_t i = 0;
    for (uint32_t n = uint32_t(number); n > 2; n >>= 1) ++i;
    return i;
}

float BallFeel::mergePitch(int32_t number) {
    // A whole tone per doubling from the first merge (4), held to an octave and a half.
    const float steps = float(paletteIndex(number)) - 1.f;
    // 4 plays at pitch 1, 8 at 2^(2/12), about 1.12, and 1024 at about 2.52. From 2048 on, the
    // result would pass 2.8 and is capped. The inner max keeps 2 and below at pitch 1.
    return std::min(std::pow(2.f, std::max(steps, 0.f) * 2.f / 12.f), 2.8f);
}

Color BallFeel::numberColor() const {
    if (palette.empty()) return bodyMaterial_ ? bodyMaterial_->color : Color{1.f, 1.f, 1.f, 1.f};
    // The palette wraps: with 5 colours, 32 has index 4 and takes the last one, while 64 has index
    // 5 and takes the first again.
    return palette[paletteIndex(lastNumber_) % palette.size()];
}

void BallFeel::start() {
    ball_ = gameObject().getComponent<NumberBall>();
    if (!ball_) throw ContentError("BallFeel on \"" + gameObject().name + "\" needs the ball beside it");
    // Starting from the ball's own number keeps the first update from reporting a merge.
    lastNumber_ = ball_->number;
    // Own copies of the two materials, once: recolouring them every frame then touches nothing shared.
    if (MeshRenderer* r = body.get(); r && !r->materials.empty() && r->materials[0]) {
        bodyMaterial_ = r->materials[0]->clone();
        r->materials[0] = bodyMaterial_;
        bodyMaterial_->color = numberColor();
    }
    if (MeshRenderer* r = readyRing.get(); r && !r->materials.empty() && r->materials[0]) {
        ringMaterial_ = r->materials[0]->clone();
        r->materials[0] = ringMaterial_;
        // The resting size, read before any pulse; showReady scales from this value, so its
        // changes do not build up.
        ringScale_ = r->transform().localScale();
    }
    if (Transform* l = label.get()) labelScale_ = l->localScale();
    // Room for any 32-bit number with its sign, so onHit can reuse the string without allocating.
    text_.reserve(16);
}

void BallFeel::update() {
    const DirectorState& run = GameDirector::state();
    const float dt = engine().time().deltaTime();
    if (ball_->number != lastNumber_) {
        // The change in number is the sole evidence of what happened, so several changes between
        // two updates show as one merge or one hit.
        const bool merged = uint32_t(ball_->number) > uint32_t(lastNumber_);
        lastNumber_ = ball_->number;
        if (merged) onMerge();
        else onHit();
    }
    for (; pendingKnocks_ > 0; --pendingKnocks_) onKnock();

    const Input* input = engine().services().input;
    // Testing last frame's lock matters: if the release itself sets the lock during this frame, it
    // was accepted and must not count as refused.
    if (input && input->getMouseButtonUp(0) && lockedBefore_ && run.runInProgress && !run.ballLost && !run.celebrating)
        onRefused();

    // The label pops back to its size; the body flashes back to its number's colour.
    if (Transform* l = label.get()) {
        popTimer_ = std::max(popTimer_ - dt, 0.f);
        // Squaring makes the label shrink fast and then settle. It starts at 1.7 times its size;
        // with half the time left, k is 0.5 and the factor is 1.175.
        const float k = popTimer_ / kPopTime;
        l->setLocalScale(labelScale_ * (1.f + (kPopScale - 1.f) * k * k));
    }
    if (bodyMaterial_) {
        flashTimer_ = std::max(flashTimer_ - dt, 0.f);
        bodyMaterial_->color = math::lerp(numberColor(), flashColor, flashTimer_ / kFlashTime);
    }
    showReady(dt);
}

void BallFeel::lateUpdate() {
    lockedBefore_ = ball_ && ball_->inputLocked;
    shakeCamera(engine().time().deltaTime());
}

bool BallFeel::readyShown() const {
    const MeshRenderer* r = readyRing.get();
    return r && r->gameObject().activeSelf();
}

void BallFeel::showReady(float dt) {
    MeshRenderer* ring = readyRing.get();
    if (!ring || !ringMaterial_) return;
    const DirectorState& run = GameDirector::state();
    refusedTimer_ = std::max(refusedTimer_ - dt, 0.f);
    const bool ready = run.runInProgress && !run.ballLost && !run.celebrating && !ball_->inputLocked;
    const bool refused = refusedTimer_ > 0.f;
    GameObject& o = ring->gameObject();
    if (o.activeSelf() != (ready || refused)) o.setActive(ready || refused);
    if (!ready && !refused) return;
    pulse_ += dt * kPulseRate;
    // Keeps the fraction, so even a long frame spanning several pulses lands back between 0 and 1.
    if (pulse_ > 1.f) pulse_ -= std::floor(pulse_);
    // A refusal takes precedence over the ready pulse. The ring jumps to 1.25 times its size and
    // shrinks to normal as the timer runs out.
    if (refused) {
        ringMaterial_->color = refusedColor;
        o.transform().setLocalScale(ringScale_ * (1.f + 0.25f * (refusedTimer_ / kRefusedTime)));
    } else {
        // Grows and fades out once per pulse, like a ripple asking for the next release.
        Color c = readyColor;
        // Over one pulse the opacity falls from full to 30 % of readyColor's while the ring grows
        // from 0.9 to 1.2 times its size.
        c.a *= 1.f - 0.7f * pulse_;
        ringMaterial_->color = c;
        o.transform().setLocalScale(ringScale_ * (0.9f + 0.3f * pulse_));
    }
}

void BallFeel::onMerge() {
    ++counts_.merges;
    popTimer_ = kPopTime;
    if (ParticleSystem* burst = mergeBurst.get()) {
        burst->startColor = ColorRange(numberColor());
        burst->emit(burstCount);
    }
    SoundManager::playEffect(mergeClip, 1.f, mergePitch(lastNumber_));
}

void BallFeel::onKnock() {
    ++counts_.knocks;
    SoundManager::playEffect(knockClip);
}

void BallFeel::onHit() {
    ++counts_.hits;
    flashTimer_ = kFlashTime;
    shakeTimer_ = shakeDuration;
    SoundManager::playEffect(hitClip);
    // Floating text is optional here: without an instance, the flash, shake and sound still
    // happen.
    if (FloatingText* ft = FloatingText::instance.get()) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, lastNumber_);
        text_.assign(buf, r.ptr);
        ft->show(int(FloatingTextStyle::Damage), transform().position() + math::kUp * 1.2f, text_);
    }
}

void BallFeel::onRefused() {
    ++counts_.refused;
    refusedTimer_ = kRefusedTime;
    SoundManager::playEffect(refusedClip, 0.7f, 0.6f);
}

void BallFeel::shakeCamera(float dt) {
    CameraFollow* follow = ball_ ? ball_->cameraFollow.get() : nullptr;
    if (!follow) return;
    Transform& cam = follow->transform();
    Vec3 offset{0.f};
    if (shakeTimer_ > 0.f) {
        shakeTimer_ = std::max(shakeTimer_ - dt, 0.f);
        // Strength falls in a straight line with the time left: amplitude 0.22 with 0.14 of 0.28
        // seconds remaining gives 0.11. At zero the offset is zero too, which makes the step below
        // take back the last shift.
        const float a = shakeAmplitude * (shakeDuration > 0.f ? shakeTimer_ / shakeDuration : 0.f);
        // A fixed wobble, not the game's random generator: the feel must not shift the draws of play.
        const float t = shakeTimer_ * 60.f;
        offset = Vec3(a * std::sin(t * 1.7f), a * std::cos(t * 2.3f), 0.f);
    }
    // Only the change is applied, so the follow camera ends where it would have been.
    if (offset != shakeApplied_) {
        // If 0.10 was applied before and 0.04 is due now, the camera moves by -0.06. Adding the
        // full offset each frame would let it drift away.
        cam.setPosition(cam.position() + (offset - shakeApplied_));
        shakeApplied_ = offset;
    }
}

}  // namespace nb
