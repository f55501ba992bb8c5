#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {
class TextMesh;
class Collider;
}  // namespace nb

namespace nb {

class CameraFollow;

// The player's number ball: glides from path point to path point on each release of the pointer, and
// its trigger contacts merge, knock away, send back, lose or finish.
class KV_PD_PlayerController : public Behaviour {
    NB_COMPONENT(KV_PD_PlayerController)
public:
    // ---- set in the ball template ------------------------------------------------------------------
    Handle<Transform> m_PlayerMesh;              // visible mesh, a child; only its local scale changes
    Handle<TextMesh> _NumberBallText;            // the number drawn on the ball
    float m_MaxLevelLength = 0.f;                // overwritten by level set-up: path points before the end
    Handle<CameraFollow> _CameraFollow;          // overwritten by level set-up
    Handle<GameObject> m_PlayerCameraBack;       // camera anchor; level set-up hands it to the camera
    std::vector<Handle<Transform>> m_Positions;  // overwritten by level set-up: path points, then the end

    // ---- run-time state ----------------------------------------------------------------------------------
    Vec3 m_DefaultScale{0.f};
    Vec3 m_EndScale{0.f};
    bool m_StackPlayerdestroyed = false;  // knock-back flag
    int32_t m_PLAYER_2048_VALUE = 2;      // the ball's number
    int32_t m_PositionCounter = 0;        // path entry the ball stands on or last left
    bool m_IsShifting = false;            // input lock; only resetTime clears it

    static constexpr float kMoveDuration = 0.25f;
    static constexpr float kCentreTimeScale = 0.3f;
    static constexpr float kCentreResetDelay = 0.3f;
    static constexpr float kObstacleResetDelay = 0.25f;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // Forward move to the next path point; advances by the physics step length each frame.
    Routine MoveToPosition(Handle<Transform> _Source, Vec3 _StartPos, Vec3 _EndPos, float duration);
    // Glide back after an obstacle.
    Routine MoveToPreviousPosition(Handle<Transform> _Source, Vec3 _StartPos, Vec3 _EndPos, float duration);
    // Restores the time scale and unlocks the ball (called by name, delayed).
    void resetTime();

private:
    void faceEntry(size_t index);
    void centreRule(GameObject& centre);
    void mergeRule(GameObject& other);
    void knockAwayRule(GameObject& other);
    void obstacleRule();
    void throwPiece(GameObject& piece);
    const std::string& numberText();

    int32_t shownValue_ = 0;  // last number written to the label (0: nothing written yet)
    int32_t textValue_ = 0;   // number whose decimal text is in text_
    std::string text_;
    std::vector<Collider*> overlap_;  // blast query results, reused
};

}  // namespace nb
