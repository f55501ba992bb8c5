#include "ball/KV_PD_PlayerController.h"

#include <charconv>
#include <string_view>

#include "camera/CameraFollow.h"
#include "director/Player.h"
#include "pieces/GuardScript.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/TextMesh.h"

namespace nb {

namespace {

// Tags and name prefixes that level content uses.
constexpr std::string_view kCentreTag = "CENTER_POS";
constexpr std::string_view kUsedCentreTag = "NEW_START_POS";
constexpr std::string_view kGroupTag = "SET";
constexpr std::string_view kNumberBallPrefix = "NumberBall_Clone";
constexpr std::string_view kObstaclePrefix = "Obstacle_Clone";
constexpr std::string_view kObstacleTag = "Obstacle";
constexpr std::string_view kFinishTag = "LevelComplete";
constexpr std::string_view kUntagged = "Untagged";

constexpr float kReleasedDrag = 0.25f;
constexpr float kThrownDrag = 0.5f;
constexpr float kThrowImpulsePerSecond = 1000.f;
constexpr float kBlastRadius = 10.f;
constexpr float kBlastStrength = 7.5f;
constexpr float kBlastUpwards = 10.f;
constexpr float kMergeSwell = 3.f;
constexpr float kMergedLifetime = 3.f;
constexpr float kLostPush = 350.f;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Vec3 flat(Vec3 p, float y) { return Vec3(p.x, y, p.z); }

GuardScript& guardOf(GameObject& piece) {
    auto* g = piece.getComponent<GuardScript>();
    if (!g) throw ContentError("\"" + piece.name + "\" has no GuardScript");
    return *g;
}

// Pieces carry no body until a rule sets them loose; one already loose keeps its body.
Rigidbody& looseBody(GameObject& piece, float drag) {
    Rigidbody* rb = piece.getComponent<Rigidbody>();
    if (!rb) rb = piece.addComponent<Rigidbody>();
    rb->setMass(1.f);
    rb->setUseGravity(true);
    rb->setDrag(drag);
    return *rb;
}

}  // namespace

NB_DEFINE_COMPONENT(KV_PD_PlayerController)

void KV_PD_PlayerController::reflect(TypeBuilder<KV_PD_PlayerController>& t) {
    t.field("m_PlayerMesh", &KV_PD_PlayerController::m_PlayerMesh)
        .field("_NumberBallText", &KV_PD_PlayerController::_NumberBallText)
        .field("m_MaxLevelLength", &KV_PD_PlayerController::m_MaxLevelLength)
        .field("_CameraFollow", &KV_PD_PlayerController::_CameraFollow)
        .field("m_PlayerCameraBack", &KV_PD_PlayerController::m_PlayerCameraBack)
        .field("m_Positions", &KV_PD_PlayerController::m_Positions)
        .method("resetTime", &KV_PD_PlayerController::resetTime);
}

// ---- movement ----------------------------------------------------------------------------------------

void KV_PD_PlayerController::faceEntry(size_t index) {
    if (index >= m_Positions.size())
        throw ContentError("ball path of \"" + gameObject().name + "\" has fewer than two entries");
    Transform& self = transform();
    // Turn about the vertical only: look at the point at the ball's own height.
    self.lookAt(flat(m_Positions[index]->position(), self.position().y));
}

void KV_PD_PlayerController::start() {
    m_DefaultScale = m_PlayerMesh->localScale();
    m_PositionCounter = 0;
    faceEntry(1);
}

void KV_PD_PlayerController::update() {
    if (!Player::m_IS_GAME_PLAYING || Player::m_PlayerDestroyActivated) return;

    TextMesh& label = *_NumberBallText;
    if (shownValue_ != m_PLAYER_2048_VALUE) {
        label.setText(numberText());
        shownValue_ = m_PLAYER_2048_VALUE;
    }

    const Input* input = engine().services().input;
    const size_t count = m_Positions.size();
    if (input && input->getMouseButtonUp(0) && !m_IsShifting && m_PositionCounter >= 0 &&
        size_t(m_PositionCounter) + 1 < count) {
        const size_t i = size_t(m_PositionCounter);
        startRoutine(
            MoveToPosition(&transform(), m_Positions[i]->position(), m_Positions[i + 1]->position(), kMoveDuration));
    }

    // Once the finish has reported the full length, the counter must not take it back before the
    // director has seen the report.
    if (!Player::m_LEVEL_COMPLETED) Player::m_CurrentLevelProgress = float(m_PositionCounter);
}

Routine KV_PD_PlayerController::MoveToPosition(Handle<Transform> _Source, Vec3 _StartPos, Vec3 _EndPos,
                                               float duration) {
    m_IsShifting = true;
    float t = 0.f;
    while (t < duration) {
        // Steps by the physics step length, not the frame time: slow motion does not slow the ball.
        t += engine().time().fixedDeltaTime();
        const float f = math::clamp01(t / duration);
        Transform& src = *_Source;
        const float y = src.position().y;
        src.setPosition(math::lerp(flat(_StartPos, y), flat(_EndPos, y), f));
        m_PlayerMesh->setLocalScale(math::lerp(m_EndScale, m_DefaultScale, f));

        if (Player::m_PlayerDestroyActivated) {
            // Lost: throw the ball back and up off the path and let the camera stop.
            t = duration;
            _CameraFollow->setEnabled(false);
            Rigidbody* rb = gameObject().getComponent<Rigidbody>();
            if (!rb) throw ContentError("ball \"" + gameObject().name + "\" has no Rigidbody");
            rb->setConstraints(RigidbodyConstraints::None);
            rb->addForce((-transform().forward() + math::kUp) * kLostPush, ForceMode::Force);
            break;
        }
        if (m_StackPlayerdestroyed) {
            // An obstacle: this move ends and a glide back to the point we came from takes over.
            t = duration;
            const size_t back = size_t(m_PositionCounter);
            if (back >= m_Positions.size()) throw ContentError("ball path index out of range");
            startRoutine(MoveToPreviousPosition(_Source, src.position(), m_Positions[back]->position(), kMoveDuration));
        }
        co_await nextFrame();
    }

    if (!Player::m_PlayerDestroyActivated && !m_StackPlayerdestroyed) {
        Transform& src = *_Source;
        src.setPosition(flat(_EndPos, src.position().y));
        ++m_PositionCounter;
        // At the last entry the ball keeps the facing it arrived with.
        if (size_t(m_PositionCounter) + 1 < m_Positions.size()) faceEntry(size_t(m_PositionCounter) + 1);
    }
    m_PlayerMesh->setLocalScale(m_DefaultScale);
    m_EndScale = m_DefaultScale;
    // The lock stays: only resetTime releases it.
}

Routine KV_PD_PlayerController::MoveToPreviousPosition(Handle<Transform> _Source, Vec3 _StartPos, Vec3 _EndPos,
                                                       float duration) {
    m_IsShifting = true;
    float t = 0.f;
    while (t < duration) {
        t += engine().time().fixedDeltaTime();
        Transform& src = *_Source;
        const float y = src.position().y;
        src.setPosition(math::lerp(flat(_StartPos, y), flat(_EndPos, y), math::clamp01(t / duration)));
        co_await nextFrame();
    }
    Transform& src = *_Source;
    src.setPosition(flat(_EndPos, src.position().y));
    m_StackPlayerdestroyed = false;
}

void KV_PD_PlayerController::resetTime() {
    engine().time().setTimeScale(1.f);
    m_IsShifting = false;
}

// ---- contact rules -----------------------------------------------------------------------------------

const std::string& KV_PD_PlayerController::numberText() {
    // Rebuilt only when the number changes.
    if (textValue_ != m_PLAYER_2048_VALUE || text_.empty()) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, m_PLAYER_2048_VALUE);
        (void)ec;
        text_.assign(buf, end);
        textValue_ = m_PLAYER_2048_VALUE;
    }
    return text_;
}

void KV_PD_PlayerController::onTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    // Each rule reads the tag afresh: an earlier rule may have changed it.
    if (o.tag == kCentreTag) centreRule(o);
    if (o.tag == kFinishTag) {
        Player::m_CurrentLevelProgress = m_MaxLevelLength;
        Player::m_LEVEL_COMPLETED = true;
    }
    if (!m_StackPlayerdestroyed) {
        if (o.tag == numberText()) mergeRule(o);
        else if (startsWith(o.name, kNumberBallPrefix) && !o.getComponent<Rigidbody>()) knockAwayRule(o);
    }
    if (o.tag == kObstacleTag) obstacleRule();
}

void KV_PD_PlayerController::onTriggerExit(Collider& other) {
    GameObject& o = other.gameObject();
    // A centre acts once.
    if (o.tag == kCentreTag) o.tag.assign(kUsedCentreTag);
}

void KV_PD_PlayerController::centreRule(GameObject& centre) {
    engine().time().setTimeScale(kCentreTimeScale);
    invoke("resetTime", kCentreResetDelay);

    // Release every piece of the centre's groups.
    for (Transform* group : centre.transform().children()) {
        if (group->gameObject().tag != kGroupTag) continue;
        for (Transform* piece : group->children()) {
            GameObject& g = piece->gameObject();
            if (!startsWith(g.name, kNumberBallPrefix) && !startsWith(g.name, kObstaclePrefix)) continue;
            looseBody(g, kReleasedDrag);
            guardOf(g).m_Detach = true;
        }
    }

    // Blast everything loose around the ball up and away.
    Physics* physics = engine().services().physics;
    if (!physics) throw ContentError("no physics service for the centre blast");
    const Vec3 here = transform().position();
    overlap_.clear();
    physics->overlapSphere(here, kBlastRadius, overlap_);
    for (Collider* c : overlap_) {
        GameObject& owner = c->gameObject();
        Rigidbody* rb = owner.getComponent<Rigidbody>();
        if (!rb) continue;
        rb->addExplosionForce(kBlastStrength, here, kBlastRadius, kBlastUpwards, ForceMode::Impulse);
        if (auto* first = owner.getComponent<Collider>()) first->setTrigger(false);
    }
}

void KV_PD_PlayerController::throwPiece(GameObject& piece) {
    Rigidbody& rb = looseBody(piece, kThrownDrag);
    guardOf(piece).m_Detach = true;
    // Inside a physics step deltaTime is the step length.
    rb.addForce(math::kUp * (kThrowImpulsePerSecond * engine().time().deltaTime()), ForceMode::Impulse);
}

void KV_PD_PlayerController::mergeRule(GameObject& other) {
    Transform* group = other.transform().parent();
    if (!group) throw ContentError("merged number ball \"" + other.name + "\" has no group");
    // The rest of the group can no longer merge or act as an obstacle.
    for (Transform* member : group->children()) member->gameObject().tag.assign(kUntagged);

    m_EndScale = m_DefaultScale * kMergeSwell;
    m_PlayerMesh->setLocalScale(m_EndScale);
    // Wraps like 32-bit arithmetic instead of overflowing.
    m_PLAYER_2048_VALUE = int32_t(uint32_t(m_PLAYER_2048_VALUE) * 2u);

    if (!other.getComponent<Rigidbody>()) {
        throwPiece(other);
        engine().destroy(&other, kMergedLifetime);
    }
}

void KV_PD_PlayerController::knockAwayRule(GameObject& other) {
    // Its guard removes it 1.5 s after it detaches.
    throwPiece(other);
}

void KV_PD_PlayerController::obstacleRule() {
    if (m_PLAYER_2048_VALUE == 2) {
        invoke("resetTime", kObstacleResetDelay);
        Player::m_PlayerDestroyActivated = true;
        Player::isDestroyFlag = true;
        return;
    }
    m_PLAYER_2048_VALUE /= 2;
    invoke("resetTime", kObstacleResetDelay);
    m_StackPlayerdestroyed = true;
}

}  // namespace nb
