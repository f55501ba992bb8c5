#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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
class NumberBall : public Behaviour {
    NB_COMPONENT_NAMED(NumberBall, "KV_PD_PlayerController")
public:
    // ---- set in the ball template ------------------------------------------------------------------
    Handle<Transform> mesh;                     // visible mesh, a child; only its local scale changes
    Handle<TextMesh> numberLabel;               // the number drawn on the ball
    float finishProgress = 0.f;                 // overwritten by level set-up: path points before the end
    Handle<CameraFollow> cameraFollow;          // overwritten by level set-up
    Handle<GameObject> cameraAnchor;            // level set-up hands it to the camera as its target
    std::vector<Handle<Transform>> pathPoints;  // overwritten by level set-up: path points, then the end

    // ---- run-time state ----------------------------------------------------------------------------------
    // Every level starts the ball at this number; it is also the number an obstacle cannot halve.
    static constexpr int32_t kStartNumber = 2;

    Vec3 restingMeshScale{0.f};
    Vec3 moveStartMeshScale{0.f};   // the mesh shrinks from this back to resting during a move (a merge swells it)
    bool knockedBack = false;       // an obstacle sent the ball back; cleared when the glide back ends
    int32_t number = kStartNumber;  // the number the ball carries
    int32_t pathIndex = 0;          // path entry the ball stands on or last left
    bool inputLocked = false;       // no new move starts; only resetTime clears it

    static constexpr float kMoveDuration = 0.25f;
    static constexpr float kCentreTimeScale = 0.3f;
    static constexpr float kCentreResetDelay = 0.3f;
    static constexpr float kObstacleResetDelay = 0.25f;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // Forward move of `mover` to the next path point; advances by the physics step length each frame.
    Routine moveForward(Handle<Transform> mover, Vec3 from, Vec3 to, float duration);
    // Glide back after an obstacle.
    Routine moveBack(Handle<Transform> mover, Vec3 from, Vec3 to, float duration);
    // Restores the time scale and unlocks the ball (called by name, delayed).
    void resetTime();

    // What the ball's 3D label shows (written on play frames when the number changes).
    std::string_view labelText() const;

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
