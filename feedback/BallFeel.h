#pragma once
// Game feel of the player's ball, attached beside NumberBall in the ball template (a ball without it
// plays by the same rules, only plainer). It watches the ball and shows what happened:
// - its colour follows its number (the palette the level balls of each number wear, so equal colours
//   merge); a merge bursts in the new colour, pops the label and rings higher the bigger the number;
// - a knock-away thuds; an obstacle hit flashes the ball, shakes the camera a little and floats the
//   halved number up;
// - a ring under the ball pulses while a release would move it; a release during the lock is answered
//   with a short red blink of the ring and a low click instead of being silently lost.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class AudioClip;
class Material;
class MeshRenderer;
class NumberBall;
class ParticleSystem;

class BallFeel : public Behaviour {
    NB_COMPONENT(BallFeel)
public:
    // ---- designer-set ------------------------------------------------------------------------------
    Handle<MeshRenderer> body;          // the ball's mesh: its colour follows the number
    Handle<Transform> label;            // the number label: pops on a merge
    Handle<ParticleSystem> mergeBurst;  // one burst per merge, in the new number's colour
    Handle<MeshRenderer> readyRing;     // flat ring under the ball
    std::vector<Color> palette;         // colour of 2, 4, 8, ...; repeats past its end
    Color flashColor{1.f, 1.f, 1.f, 1.f};
    Color readyColor{1.f, 1.f, 1.f, 0.8f};
    Color refusedColor{1.f, 0.25f, 0.2f, 0.9f};
    std::shared_ptr<AudioClip> mergeClip;
    std::shared_ptr<AudioClip> knockClip;
    std::shared_ptr<AudioClip> hitClip;
    std::shared_ptr<AudioClip> refusedClip;
    int burstCount = 28;
    float shakeAmplitude = 0.22f;  // world units
    float shakeDuration = 0.28f;   // seconds

    // The palette index of a number: 2 -> 0, 4 -> 1, 8 -> 2, ... (numbers below 2 take 0).
    static size_t paletteIndex(int32_t number);
    // The pitch of the merge sound for the number reached: a little higher with every doubling.
    static float mergePitch(int32_t number);

    // What the feel has seen, for tests and the state dump.
    struct Counts {
        int merges = 0, knocks = 0, hits = 0, refused = 0;
    };
    const Counts& counts() const { return counts_; }
    bool readyShown() const;

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onTriggerEnter(Collider& other) override;

private:
    void onMerge();
    void onHit();
    void onKnock();
    void onRefused();
    Color numberColor() const;
    void showReady(float dt);
    void shakeCamera(float dt);

    NumberBall* ball_ = nullptr;
    std::shared_ptr<Material> bodyMaterial_;  // this ball's own copies: recolouring them touches no other object
    std::shared_ptr<Material> ringMaterial_;
    Vec3 labelScale_{1.f};
    Vec3 ringScale_{1.f};
    int32_t lastNumber_ = 0;
    bool lockedBefore_ = false;  // the lock at the end of the last frame: what this frame's release met
    int pendingKnocks_ = 0;
    const GameObject* lastKnocked_ = nullptr;
    float popTimer_ = 0.f;    // counts down after a merge
    float flashTimer_ = 0.f;  // after a hit
    float refusedTimer_ = 0.f;
    float shakeTimer_ = 0.f;
    float pulse_ = 0.f;
    Vec3 shakeApplied_{0.f};  // the camera offset applied so far, taken back as the shake ends
    std::string text_;        // the halved number, reused
    Counts counts_;
};

}  // namespace nb
